// The menu's settings read from the memory stick through the console's calls.
#include <cstring>
#include <string>

#include "config_files_fixture.h"
#include "expect_defaults.h"
#include "menu/config/menu_settings.h"
#include "menu/config/mode_order.h"
#include "menu/config/settings_reader.h"
#include "menu/core/menu_state.h"
#include "platform/records.h"

namespace configtest {
namespace {

using velmora::MenuSettings;

constexpr char kIni[] = "velmora_glint_mod.ini";

using MenuSettingsFile = ConfigFiles;

TEST_F(MenuSettingsFile, BeforeTheFirstLoadEverythingIsZeroAndCircleConfirms) {
  const MenuSettings& s = velmora::menuSettings();
  const MenuSettings zero{};
  EXPECT_EQ(std::memcmp(&s, &zero, sizeof(zero)), 0);
  EXPECT_EQ(velmora::selectButton(), u32{platform::kButtonCircle});
  EXPECT_EQ(velmora::backButton(), u32{platform::kButtonCross});
}

// No file: the default text is written byte for byte, and reading it back
// (this load and the next) gives exactly the defaults.
TEST_F(MenuSettingsFile, AMissingFileIsCreatedWithTheDefaultText) {
  ASSERT_FALSE(existsOnHost(kIni));
  velmora::loadMenuSettings(kSettingsPath);
  const std::string expected =
      "StartKey = L_TRI + R_TRI\r\nSwapButtons = True\r\nUsePSPDir = True\r\n"
      "UseShortcutCtrl = True\r\nUseDelayThread = True\r\nUndoLoad = False\r\n"
      "StatePlugin = \"ambervale_umdid.prx\"\r\n\r\nForegroundColor = 0xffffff\r\n"
      "BackgroundColor = 0x000000\r\nForegroundInfoColor = 0xC8C8C8\r\n"
      "LocalGlobalSaveColor = 0xff\r\nLocalGlobalLoadColor = 0xff";
  EXPECT_EQ(readHost(kIni), expected);
  expectDefaults(velmora::menuSettings());
  EXPECT_EQ(velmora::selectButton(), u32{platform::kButtonCross});
  EXPECT_EQ(velmora::backButton(), u32{platform::kButtonCircle});
  EXPECT_EQ(velmora::menuState().config.modeOrder, velmora::kDefaultModeOrder);
  EXPECT_TRUE(console.io().openDescriptors().empty());

  // Every value the default file names is read from it: a table whose
  // defaults differ from the menu's takes them all from the file.
  MenuSettings fromFile{};
  velmora::SettingEntry storage[velmora::kMenuSettingCount];
  velmora::SettingsTable table = velmora::settingsTableOf(storage);
  velmora::settingsClear(table);
  velmora::settingsAddButtons(table, "StartKey", &fromFile.startKey, 1, nullptr);
  velmora::settingsAddBool(table, "SwapButtons", &fromFile.swapButtons, 0);
  velmora::settingsAddBool(table, "UsePSPDir", &fromFile.usePSPDir, 0);
  velmora::settingsAddBool(table, "UseShortcutCtrl", &fromFile.useShortcutCtrl, 0);
  velmora::settingsAddBool(table, "UseDelayThread", &fromFile.useDelayThread, 0);
  velmora::settingsAddBool(table, "UndoLoad", &fromFile.undoLoad, 1);
  velmora::settingsAddHex(table, "ForegroundColor", &fromFile.foregroundColor, 1);
  velmora::settingsAddHex(table, "BackgroundColor", &fromFile.backgroundColor, 1);
  velmora::settingsAddHex(table, "ForegroundInfoColor", &fromFile.foregroundInfoColor, 1);
  velmora::settingsAddHex(table, "LocalGlobalSaveColor", &fromFile.localGlobalSaveColor, 1);
  velmora::settingsAddHex(table, "LocalGlobalLoadColor", &fromFile.localGlobalLoadColor, 1);
  velmora::settingsAddString(table, "StatePlugin", fromFile.statePlugin, "none");
  EXPECT_EQ(velmora::settingsRead(table, kSettingsPath), 0);
  EXPECT_EQ(fromFile.startKey, 0x300u);
  EXPECT_EQ(fromFile.swapButtons, 1);
  EXPECT_EQ(fromFile.usePSPDir, 1);
  EXPECT_EQ(fromFile.useShortcutCtrl, 1);
  EXPECT_EQ(fromFile.useDelayThread, 1);
  EXPECT_EQ(fromFile.undoLoad, 0);
  EXPECT_EQ(fromFile.foregroundColor, 0xFFFFFFu);
  EXPECT_EQ(fromFile.backgroundColor, 0u);
  EXPECT_EQ(fromFile.foregroundInfoColor, 0xC8C8C8u);
  EXPECT_EQ(fromFile.localGlobalSaveColor, 0xFFu);
  EXPECT_EQ(fromFile.localGlobalLoadColor, 0xFFu);
  EXPECT_STREQ(fromFile.statePlugin, "ambervale_umdid.prx");

  // The second load reads the file it wrote and leaves it alone.
  velmora::loadMenuSettings(kSettingsPath);
  expectDefaults(velmora::menuSettings());
  EXPECT_EQ(readHost(kIni), expected);

  // A player who changes the engine's name in that line gets it.
  std::string edited = expected;
  const std::string name = "ambervale_umdid.prx";
  edited.replace(edited.find(name), name.size(), "ambervale.prx");
  writeHost(kIni, edited);
  velmora::loadMenuSettings(kSettingsPath);
  EXPECT_STREQ(velmora::menuSettings().statePlugin, "ambervale.prx");
}

TEST_F(MenuSettingsFile, AFileThatCannotBeCreatedLeavesTheDefaults) {
  // The first open (read) misses the file; the second (create) is refused.
  console.io().injectFault({model::IoCall::Open, kIni, -1, 0, 2, true, {}});
  velmora::loadMenuSettings(kSettingsPath);
  EXPECT_FALSE(existsOnHost(kIni));
  expectDefaults(velmora::menuSettings());
  EXPECT_EQ(console.io().callCount(model::IoCall::Write), 0u);
}

TEST_F(MenuSettingsFile, SettingsReadReportsAMissingFileAndStillSetsDefaults) {
  u32 value = 0;
  velmora::SettingEntry storage[1];
  velmora::SettingsTable table = velmora::settingsTableOf(storage);
  velmora::settingsClear(table);
  velmora::settingsAddHex(table, "Value", &value, 0x1234);
  EXPECT_EQ(velmora::settingsRead(table, "ms0:/seplugins/none.ini"), -1);
  EXPECT_EQ(value, 0x1234u);
  writeHost("some.ini", "Value = 0xBEEF");
  EXPECT_EQ(velmora::settingsRead(table, "ms0:/seplugins/some.ini"), 0);
  EXPECT_EQ(value, 0xBEEFu);
}

TEST_F(MenuSettingsFile, SwapButtonsChoosesTheConfirmButton) {
  writeHost(kIni, "SwapButtons = False\r\n");
  velmora::loadMenuSettings(kSettingsPath);
  EXPECT_EQ(velmora::menuSettings().swapButtons, 0);
  EXPECT_EQ(velmora::selectButton(), u32{platform::kButtonCircle});
  EXPECT_EQ(velmora::backButton(), u32{platform::kButtonCross});

  writeHost(kIni, "SwapButtons = no\r\n");
  velmora::loadMenuSettings(kSettingsPath);
  EXPECT_EQ(velmora::menuSettings().swapButtons, 1);
  EXPECT_EQ(velmora::selectButton(), u32{platform::kButtonCross});
  EXPECT_EQ(velmora::backButton(), u32{platform::kButtonCircle});
}

// A later load overwrites every field: a value the file no longer names goes
// back to its default.
TEST_F(MenuSettingsFile, AReloadStartsFromTheDefaults) {
  writeHost(kIni, "BOKASHI = 7\r\nStartKey = HOME\r\nStatePlugin = \"other.prx\"");
  velmora::loadMenuSettings(kSettingsPath);
  EXPECT_EQ(velmora::menuSettings().bokashi, 7);
  EXPECT_EQ(velmora::menuSettings().startKey, 0x10000u);
  EXPECT_STREQ(velmora::menuSettings().statePlugin, "other.prx");
  writeHost(kIni, "ForegroundColor = 0000FF");
  velmora::loadMenuSettings(kSettingsPath);
  EXPECT_EQ(velmora::menuSettings().bokashi, 0);
  EXPECT_EQ(velmora::menuSettings().startKey, 0x300u);
  EXPECT_EQ(velmora::menuSettings().foregroundColor, 0xFFu);
  EXPECT_STREQ(velmora::menuSettings().statePlugin, "ambervale_umdid.prx");
}

// The engine's name comes only from a quoted value, and only as a file in the
// menu's own folder.
TEST_F(MenuSettingsFile, StatePluginMustBeQuotedAndAPlainFileName) {
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"StatePlugin = other.prx", "ambervale_umdid.prx"},
      {"StatePlugin = \"other.prx\" # mine", "other.prx"},
      {"StatePlugin = \"../../PSP/GAME/x.prx\"", "ambervale_umdid.prx"},
      {"StatePlugin = \"ms0:/x.prx\"", "ambervale_umdid.prx"},
      {"StatePlugin = \"sub\\x.prx\"", "ambervale_umdid.prx"},
      {"StatePlugin = \"..\"", "ambervale_umdid.prx"},
      {"StatePlugin = \"\"", "ambervale_umdid.prx"},
      {"StatePlugin = \"..x.prx\"", "..x.prx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    writeHost(kIni, c.line);
    velmora::loadMenuSettings(kSettingsPath);
    EXPECT_STREQ(velmora::menuSettings().statePlugin, c.expected);
  }
}

// The file's own bytes through the console's reads and seeks: CR LF ends, a
// long line in two pieces, and a last line without LF.
TEST_F(MenuSettingsFile, LinesAreReadThroughTheConsolesFileCalls) {
  const std::string longComment = "#" + std::string(254, '-');
  writeHost(kIni, "StartKey = HOME + SELECT\r\n" + longComment + "  ResetKey = START\r\n" +
                      "NID1 = 12345678\r\n\r\nLocalGlobalLoadColor = 0x00FF00");
  velmora::loadMenuSettings(kSettingsPath);
  EXPECT_EQ(velmora::menuSettings().startKey, 0x10001u);
  EXPECT_EQ(velmora::menuSettings().resetKey, 0x8u);
  EXPECT_EQ(velmora::menuSettings().nid1, 0x12345678u);
  EXPECT_EQ(velmora::menuSettings().localGlobalLoadColor, 0xFF00u);
  EXPECT_TRUE(console.io().openDescriptors().empty());
}

// Where the settings path has no room for its folder in a path buffer, the
// order file is not looked for and the default order stands.
TEST_F(MenuSettingsFile, AnOverlongSettingsPathKeepsTheDefaultOrder) {
  const std::string longPath = "ms0:/" + std::string(300, 'd') + "/velmora_glint_mod.ini";
  velmora::menuState().config.modeOrder = 0x27;
  velmora::loadMenuSettings(longPath.c_str());
  EXPECT_EQ(velmora::menuState().config.modeOrder, velmora::kDefaultModeOrder);
  expectDefaults(velmora::menuSettings());
}

}  // namespace
}  // namespace configtest
