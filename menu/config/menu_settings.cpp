#include "menu/config/menu_settings.h"

#include "menu/config/config_paths.h"
#include "menu/config/mode_order.h"
#include "menu/config/settings_reader.h"
#include "menu/config/settings_text.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {

namespace {

static_assert(kStatePluginBytes == kSettingTextBytes,
              "StatePlugin is a String target and must hold what the reader stores");
static_assert(sizeof(kDefaultStatePlugin) <= kStatePluginBytes);

constexpr u32 kDefaultStartKey = platform::kButtonLTrigger | platform::kButtonRTrigger;
constexpr u32 kDefaultStartKey2 = 0;  // no second combination
constexpr u32 kDefaultNid1 = 0x3E17FE8D;  // display driver function hooked in the impose driver
constexpr u32 kDefaultNid2 = 0x3A622550;  // controller driver function hooked there
constexpr s32 kDefaultBokashi = 0;        // no blur
constexpr u32 kDefaultForegroundColor = 0xFFFFFF;      // white
constexpr u32 kDefaultBackgroundColor = 0x000000;      // black
constexpr u32 kDefaultForegroundInfoColor = 0xC8C8C8;  // light grey
constexpr u32 kDefaultModeColor = 0xFF;                // red (0xAABBGGRR)
constexpr u32 kDefaultResetKey = platform::kButtonSelect | platform::kButtonStart;
constexpr u32 kDefaultShutdownKey = platform::kButtonVolUp | platform::kButtonVolDown;
constexpr u8 kTrue = 1;

// Write only and create, permissions for everyone: the default settings file.
constexpr s32 kCreateFlags = platform::kIoWriteOnly | platform::kIoCreate;
constexpr SceMode kCreateMode = 0x1FF;

void writeDefaultSettingsFile(const char* path) {
  const SceUID file = sceIoOpen(path, kCreateFlags, kCreateMode);
  if (file < 0) {
    return;
  }
  sceIoWrite(file, DefaultSettingsText, sizeof(DefaultSettingsText) - 1);
  sceIoClose(file);
}

}  // namespace

void buildMenuSettingsTable(SettingsTable& table, MenuSettings& settings) {
  settingsClear(table);
  settingsAddButtons(table, "StartKey", &settings.startKey, kDefaultStartKey, ButtonNameTable);
  settingsAddBool(table, "SwapButtons", &settings.swapButtons, kTrue);
  settingsAddButtons(table, "StartKey2", &settings.startKey2, kDefaultStartKey2, ButtonNameTable);
  settingsAddHex(table, "NID1", &settings.nid1, kDefaultNid1);
  settingsAddHex(table, "NID2", &settings.nid2, kDefaultNid2);
  settingsAddDecimal(table, "BOKASHI", &settings.bokashi, kDefaultBokashi);
  settingsAddBool(table, "UsePSPDir", &settings.usePSPDir, kTrue);
  settingsAddBool(table, "UseShortcutCtrl", &settings.useShortcutCtrl, kTrue);
  settingsAddBool(table, "UseDelayThread", &settings.useDelayThread, kTrue);
  settingsAddHex(table, "ForegroundColor", &settings.foregroundColor, kDefaultForegroundColor);
  settingsAddHex(table, "BackgroundColor", &settings.backgroundColor, kDefaultBackgroundColor);
  settingsAddHex(table, "ForegroundInfoColor", &settings.foregroundInfoColor,
                 kDefaultForegroundInfoColor);
  settingsAddHex(table, "LocalGlobalSaveColor", &settings.localGlobalSaveColor,
                 kDefaultModeColor);
  settingsAddHex(table, "LocalGlobalLoadColor", &settings.localGlobalLoadColor,
                 kDefaultModeColor);
  settingsAddButtons(table, "ResetKey", &settings.resetKey, kDefaultResetKey, ButtonNameTable);
  settingsAddButtons(table, "ShutdownKey", &settings.shutdownKey, kDefaultShutdownKey,
                     ButtonNameTable);
  settingsAddString(table, "StatePlugin", settings.statePlugin, kDefaultStatePlugin);
}

bool isPlainFileName(const char* name) {
  if (name[0] == '\0' || equalsNoCase(name, ".") || equalsNoCase(name, "..")) {
    return false;
  }
  for (const char* at = name; *at != '\0'; ++at) {
    if (*at == '/' || *at == '\\' || *at == ':') {
      return false;
    }
  }
  return true;
}

void processMenuSettings(const char* path) {
  SettingEntry storage[kMenuSettingCount];
  SettingsTable table = settingsTableOf(storage);

  // An empty table only tells whether the file can be opened.
  settingsClear(table);
  if (settingsRead(table, path) < 0) {
    writeDefaultSettingsFile(path);
  }

  MenuSettings& settings = menuSettings();
  buildMenuSettingsTable(table, settings);
  settingsRead(table, path);
  // The engine is loaded from the menu's folder by this name; a value that
  // would reach outside the folder is not taken.
  if (!isPlainFileName(settings.statePlugin)) {
    copyText(settings.statePlugin, sizeof(settings.statePlugin), kDefaultStatePlugin);
  }

  // The order file lies beside the settings file. A path without a folder, or
  // one too long for the buffer, keeps the default order.
  char folder[kConfigPathBytes];
  if (folderOf(folder, sizeof(folder), path) < 0 || folder[0] == '\0') {
    menuState().config.modeOrder = kDefaultModeOrder;
  } else {
    loadModeOrder(folder);
  }
}

void loadMenuSettings(const char* path) {
  processMenuSettings(path);
  ConfigState& config = menuState().config;
  if (config.settings.swapButtons != 0) {
    config.selectButtonMask = platform::kButtonCross;
    config.backButtonMask = platform::kButtonCircle;
  } else {
    config.selectButtonMask = platform::kButtonCircle;
    config.backButtonMask = platform::kButtonCross;
  }
  config.buttonsAssigned = 1;
}

u32 selectButton() {
  const ConfigState& config = menuState().config;
  return config.buttonsAssigned != 0 ? config.selectButtonMask : u32{platform::kButtonCircle};
}

u32 backButton() {
  const ConfigState& config = menuState().config;
  return config.buttonsAssigned != 0 ? config.backButtonMask : u32{platform::kButtonCross};
}

}  // namespace velmora
