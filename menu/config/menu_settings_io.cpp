#include "menu/config/config_paths.h"
#include "menu/config/menu_settings.h"
#include "menu/config/mode_order.h"
#include "menu/config/settings_reader.h"
#include "menu/config/settings_text.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {

namespace {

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
