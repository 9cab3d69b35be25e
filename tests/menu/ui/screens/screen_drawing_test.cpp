// What the screens show, the battery line, the settings read again after a
// resume, and the game's image given back byte for byte in every format.
#include <string>

#include "menu/ui/battery_line.h"
#include "release_version.h"
#include "screens_fixture.h"

namespace screens_test {
namespace {

TEST_F(ScreensTest, TheModeScreenOpensOnTheFirstModeWithItsHelp) {
  startMenu();
  play();
  EXPECT_TRUE(showsText(8, 8, kWhite, "VELMORA GLINT MOD V" AMBERVALE_VERSION_TEXT));
  EXPECT_TRUE(showsText(6, 20, kRed, ">LOCAL SAVE MODE"));
  EXPECT_TRUE(showsText(6, 28, kWhite, ":GLOBAL SAVE MODE"));
  EXPECT_TRUE(showsText(6, 36, kWhite, ":LOCAL LOAD MODE"));
  EXPECT_TRUE(showsText(6, 44, kWhite, ":GLOBAL LOAD MODE"));
  // SwapButtons is true by default: CROSS confirms.
  EXPECT_TRUE(showsText(12, 58, kInfoGrey, "X:SELECT O:BACK"));
  EXPECT_TRUE(showsText(12, 66, kInfoGrey, "/\\:DEL []+\x01\x02:MOVE"));
  EXPECT_TRUE(showsText(12, 76, kInfoGrey, "SELECT+START:RESET"));
  EXPECT_TRUE(showsText(12, 84, kInfoGrey, "VOLDOWN+VOLUP:SHUTDOWN"));
  // The model's battery: 213 minutes at 76 %, running on it.
  EXPECT_TRUE(showsText(8, 105, kWhite, " 76% (03:33)"));
  EXPECT_TRUE(showsText(8, 128, kWhite, " ABCD12345  "));
  // Boxes: the panel's frame, the battery box's and the game box's right edges.
  EXPECT_EQ(pixel(161, 50), kWhite);
  EXPECT_EQ(pixel(95, 110), kWhite);
  EXPECT_EQ(pixel(95, 130), kWhite);
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

// UndoLoad kept the moment before the last load (the game's slot '0'): the
// mode screen lists "UNDO LAST LOAD" after the modes, the help a little
// lower, and choosing it loads that moment.
TEST_F(ScreensTest, UndoLastLoadIsListedUnderTheModesWhileTheMomentIsKept) {
  putSlot(kGameId, '0');
  startMenu();
  play();
  EXPECT_TRUE(showsText(6, 44, kWhite, ":GLOBAL LOAD MODE"));
  EXPECT_TRUE(showsText(6, 52, kWhite, ":UNDO LAST LOAD"));
  EXPECT_TRUE(showsText(12, 62, kInfoGrey, "X:SELECT O:BACK"));
  EXPECT_TRUE(showsText(12, 88, kInfoGrey, "VOLDOWN+VOLUP:SHUTDOWN"));
  // Carried, the first mode does not trade places with it.
  press(kButtonSquare | kButtonUp);
  play();
  EXPECT_TRUE(showsText(6, 20, kWhite, ":LOCAL SAVE MODE"));
  EXPECT_TRUE(showsText(6, 52, kRed, ">UNDO LAST LOAD"));
  press(kButtonCross);
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(result.slot, '0');
  EXPECT_EQ(result.global, 0);
  EXPECT_EQ(result.load, 1);
}

TEST_F(ScreensTest, TheHelpNamesTheButtonsThatConfirmAndGoBack) {
  loadSettings("SwapButtons = False\r\n");
  startMenu();
  play();
  EXPECT_TRUE(showsText(12, 58, kInfoGrey, "O:SELECT X:BACK"));
  // With the buttons swapped CROSS goes back, and going back from the mode screen closes the menu,
  // which playToEnd() confirms.
  press(kButtonCross);
  ASSERT_TRUE(playToEnd());
}

TEST_F(ScreensTest, TheSlotScreenOpensOnSlotOne) {
  putSlot(kGameId, 'u');
  loadSettings("LocalGlobalSaveColor = 0x00FF00\r\nForegroundInfoColor = 0xFF0000\r\n");
  startMenu();
  press(kButtonCross);
  play();
  EXPECT_TRUE(showsText(8, 8, kWhite, "VELMORA GLINT MOD V" AMBERVALE_VERSION_TEXT));
  EXPECT_TRUE(showsText(6, 20, 0xFF0000, "<LOCAL SAVE MODE>"));
  EXPECT_TRUE(showsText(6, 31, 0x00FF00, ">SLOT1: ABCD12345_U "));
  for (s32 i = 1; i < 9; ++i) {
    EXPECT_TRUE(showsText(6, 31 + 8 * i, kWhite, ":SLOT" + std::to_string(i + 1) + ": NOT FOUND")) << i;
  }
  EXPECT_TRUE(showsText(79, 118, kWhite, "<     4 KB >"));
  // The size box's frame between the panel and the pane.
  EXPECT_EQ(pixel(0, 120), kWhite);
  EXPECT_EQ(pixel(241, 120), kWhite);
  EXPECT_EQ(pixel(120, 271), kWhite);
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

// One call of formatBatteryLine: its three inputs, the text it must write and the warning flag it
// must return.
struct BatteryCase {
  s32 minutes;
  s32 percent;
  s32 status;
  const char* text;
  bool warning;
};

TEST(BatteryLineTest, TimeLeftChargingAndNoBattery) {
  // 125 minutes gives 02:05, and the pair 60 and 59 pins the warning limit. Status 1 hides the
  // time even with 300 minutes known, and the last row shows that a negative status alone means no
  // battery.
  const BatteryCase cases[] = {
      {45, 80, 0, " 80% (00:45)", true},    {125, 80, 0, " 80% (02:05)", false},
      {60, 100, 0, "100% (01:00)", false},  {59, 100, 0, "100% (00:59)", true},
      {0, 3, 0, "  3% (00:00)", true},      {-1, 80, 0, " 80% (--:--)", true},
      {300, 50, 1, " 50% (--:--)", true},   {-1, -1, 2, " Non-Battery", true},
      {300, 90, -2147483647, " Non-Battery", true},
  };
  for (const BatteryCase& c : cases) {
    char text[velmora::kBatteryLineBytes];
    EXPECT_EQ(velmora::formatBatteryLine(text, c.minutes, c.percent, c.status), c.warning) << c.text;
    EXPECT_STREQ(text, c.text);
  }
}

model::ConsoleConfig lowBattery() {
  model::ConsoleConfig config;
  config.batteryLifeMinutes = 45;
  config.batteryPercent = 80;
  return config;
}

// The console is built in the fixture's constructor, so a different battery has to be passed in
// there.
class LowBatteryTest : public ScreensTest {
 protected:
  LowBatteryTest() : ScreensTest(lowBattery()) {}
};

TEST_F(LowBatteryTest, LessThanAnHourIsAWarning) {
  startMenu();
  play();
  EXPECT_TRUE(showsText(8, 105, kRed, " 80% (00:45)"));
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

model::ConsoleConfig withoutBatteryTime() {
  model::ConsoleConfig config;
  // A firmware that cannot give the menu the battery's time left.
  config.absentFunctions.push_back({"scePower_driver", 0x8EFB3FA2});
  return config;
}

class NoBatteryCallsTest : public ScreensTest {
 protected:
  NoBatteryCallsTest() : ScreensTest(withoutBatteryTime()) {}
};

TEST_F(NoBatteryCallsTest, TheBatteryLineIsLeftOut) {
  startMenu();
  play();
  EXPECT_TRUE(showsText(6, 20, kRed, ">LOCAL SAVE MODE"));
  EXPECT_FALSE(showsText(8, 105, kWhite, " 76% (03:33)"));
  EXPECT_NE(pixel(95, 110), kWhite) << "no battery box";
  EXPECT_TRUE(showsText(8, 128, kWhite, " ABCD12345  "));
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

TEST_F(ScreensTest, TheSettingsAreReadAgainOnlyOnceTheConsoleHasResumed) {
  putSlot(kGameId, 'u');
  loadSettings();
  // Written straight to the stick after loadSettings(), so the file and the settings in memory now
  // disagree.
  writeHostFile(host("seplugins/velmora_glint_mod.ini"), "SwapButtons = False\r\n");
  writeHostFile(orderFile(), std::string(1, '\x27'));

  // Not resumed yet: the values of the start-up read stay.
  startMenu();
  play();
  EXPECT_TRUE(showsText(6, 20, kRed, ">LOCAL SAVE MODE"));
  press({kButtonCross, kButtonCross});
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(result.slot, 'u');

  // Setting the flag by hand plays the part of a resume; the next run of the menu then reads both
  // files.
  velmora::menuState().core.resumeSeen = 1;
  startMenu();
  play();
  EXPECT_TRUE(showsText(12, 58, kInfoGrey, "O:SELECT X:BACK"));
  EXPECT_TRUE(showsText(6, 20, kRed, ">GLOBAL LOAD MODE"));
  // CIRCLE now confirms: it opens GLOBAL LOAD, where the second CIRCLE finds an empty slot and
  // does nothing. CROSS goes back, two DOWNs reach LOCAL LOAD in the new order, and the last two
  // presses open it and load slot 1.
  press({kButtonCircle, kButtonCircle, kButtonCross, kButtonDown, kButtonDown, kButtonCircle, kButtonCircle});
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(result.slot, 'u');
  EXPECT_EQ(result.global, 0);
  EXPECT_EQ(result.load, 1);
}

// The parameter is the pixel format number, 0 to 3, handed to useFormat().
class BackingsTest : public ScreensTest, public ::testing::WithParamInterface<s32> {};

TEST_P(BackingsTest, TheGameImageComesBackByteForByte) {
  putSlot(kGameId, 'u', "first", 0x0000F8);
  putSlot(kGameId, 'd', "second", 0xF8F8F8);
  // Must come before the copy below, because useFormat() also repaints the whole pattern in the
  // new pixel size.
  useFormat(GetParam());
  const std::vector<u8> before = frameBytes();

  // Closed on the mode screen.
  startMenu();
  play();
  // Proves the menu really drew something; otherwise the equality after closing would pass for a
  // menu that never appeared.
  EXPECT_NE(frameBytes(), before);
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(frameBytes(), before);

  // Through both screens and back, closed on the slot screen.
  startMenu();
  press({kButtonCross, kButtonDown});
  play();
  EXPECT_NE(frameBytes(), before);
  press({kButtonCircle, kButtonDown});
  play();
  // Between the screens the slot screen's pane is gone again.
  const std::vector<u8> onModes = frameBytes();
  // Byte offset of row 250, which the slot pane covers and the mode screen does not: 512 * 250 * 2
  // = 256000 in the 16-bit formats, twice that in 8888.
  const usize paneRow = static_cast<usize>(kBufferWidth) * 250 * bytes();
  EXPECT_TRUE(std::equal(onModes.begin() + static_cast<std::ptrdiff_t>(paneRow), onModes.end(),
                         before.begin() + static_cast<std::ptrdiff_t>(paneRow)));
  press({kButtonCross, kButtonDown, kButtonHome});
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(frameBytes(), before);

  // A choice closes it the same way.
  startMenu();
  press({kButtonCross, kButtonCross});
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(result.slot, 'u');
  EXPECT_EQ(frameBytes(), before);
}

TEST_P(BackingsTest, TheThumbnailIsDrawnInTheTargetsFormat) {
  putSlot(kGameId, 'u', "first", 0x0000F8);
  useFormat(GetParam());
  startMenu();
  press(kButtonCross);
  play();
  // Opaque pure red in each format (the thumbnail holds 0x801F).
  const u32 expected[] = {0x001F, 0x801F, 0xF00F, 0xFF0000FF};
  // Opposite inner corners of the thumbnail, so a picture that is shifted or only partly drawn
  // fails too.
  EXPECT_EQ(pixel(1, 135), expected[GetParam()]);
  EXPECT_EQ(pixel(240, 270), expected[GetParam()]);
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

// Gives each case a readable test name, such as Format5650 for parameter 0.
std::string formatName(const ::testing::TestParamInfo<s32>& info) {
  const char* const names[] = {"5650", "5551", "4444", "8888"};
  return std::string("Format") + names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Formats, BackingsTest, ::testing::ValuesIn(kAllFormats), formatName);

}  // namespace
}  // namespace screens_test

namespace screens_test {
namespace {

TEST_F(ScreensTest, WithoutImageMemoryTheMenuStillRunsAndClosingErasesItsArea) {
  putSlot(kGameId, 'u', "first", 0x0000F8);
  useFormat(0);
  console.partitions().exhaust(model::kPartitionExtra);
  console.partitions().exhaust(model::kPartitionKernel);
  console.partitions().lockVolatileForGame();
  const std::vector<u8> before = frameBytes();

  startMenu();
  press(kButtonCross);
  play();
  // No thumbnail either: the plain box.
  EXPECT_EQ(pixel(1, 135), 0u);
  EXPECT_TRUE(velmora::isEmpty(velmora::menuState().ui.slots.thumbnailCache[0]));
  press(kButtonCross);
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(result.slot, 'u');

  // Both areas are black; everything beside them is the game's.
  for (s32 y = 0; y < kHeight; ++y) {
    for (s32 x = 0; x < kBufferWidth; ++x) {
      const bool menuArea = x < 242;
      const usize at = static_cast<usize>(y * kBufferWidth + x) * 2;
      const u32 was = before[at] | (before[at + 1] << 8);
      ASSERT_EQ(pixel(x, y), menuArea ? 0u : was) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace screens_test
