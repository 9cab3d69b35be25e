/*
 * Ties the keys of the settings file to the fields of one MenuSettings record, with a value kind
 * and a default for each, and judges whether a plugin name stays inside a folder.
 * processMenuSettings builds the table here, hands it to settingsRead, which writes through the
 * stored targets, and only then checks statePlugin.
 */
#include "menu/config/menu_settings.h"

#include "menu/config/settings_text.h"
#include "platform/records.h"

namespace velmora {

namespace {

static_assert(kStatePluginBytes == kSettingTextBytes,
              "StatePlugin is a String target and must hold what the reader stores");
// sizeof counts the terminator, so the default name is stored whole: 19 characters and a NUL take
// 20 of the 128 bytes.
static_assert(sizeof(kDefaultStatePlugin) <= kStatePluginBytes);

// DefaultSettingsText spells out some of these defaults again, so a change here needs the same
// change there, or a newly written file overrides it. StartKey2, NID1, NID2, BOKASHI, ResetKey and
// ShutdownKey are not in that text and get their defaults only from here.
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
// A full save before every load costs the time of a save: the player asks for it.
constexpr u8 kFalse = 0;

}  // namespace

// The kind chosen for a key must match its field's type, because the reader casts the target by
// kind alone. The record must outlive the table's use, and another setting also needs a larger
// kMenuSettingCount.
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
  // No size goes with the target; the assertion on kStatePluginBytes is what keeps the parser's
  // limit and this field equal.
  settingsAddString(table, "StatePlugin", settings.statePlugin, kDefaultStatePlugin);
  settingsAddBool(table, "UndoLoad", &settings.undoLoad, kFalse);
}

bool isPlainFileName(const char* name) {
  if (name[0] == '\0' || equalsNoCase(name, ".") || equalsNoCase(name, "..")) {
    return false;
  }
  // A separator is refused at any position, so "../x.prx" fails at '/' and "ms0:x.prx" at ':',
  // while "a..prx" passes.
  for (const char* at = name; *at != '\0'; ++at) {
    if (*at == '/' || *at == '\\' || *at == ':') {
      return false;
    }
  }
  return true;
}

}  // namespace velmora
