// Moving modes on the mode screen, and when the order reaches its file.
#include <string>

#include "menu/config/mode_order.h"
#include "screens_fixture.h"

namespace screens_test {
namespace {

constexpr u32 kCarryDown = kButtonSquare | kButtonDown;
constexpr u32 kCarryUp = kButtonSquare | kButtonUp;

class ModeOrderTest : public ScreensTest {
 protected:
  std::string orderOnFile() { return readHostFile(orderFile()); }
  velmora::ModeOrder order() const { return velmora::menuState().config.modeOrder; }
  // Mode line i reads `text` (with its ':' or '>') in `color`.
  bool modeLine(s32 i, velmora::MenuColor color, const std::string& text) {
    return showsText(6, 20 + 8 * i, color, text);
  }
};

TEST_F(ModeOrderTest, TheLastModeCarriedDownWrapsToTheTopAndHomeWritesTheOrder) {
  startMenu();
  press({kButtonUp, kCarryDown});
  play();
  EXPECT_EQ(order(), 0x27);
  // The carried mode stays highlighted at its new place; the lines are redrawn.
  EXPECT_TRUE(modeLine(0, kRed, ">GLOBAL LOAD MODE"));
  EXPECT_TRUE(modeLine(1, kWhite, ":GLOBAL SAVE MODE"));
  EXPECT_TRUE(modeLine(2, kWhite, ":LOCAL LOAD MODE"));
  EXPECT_TRUE(modeLine(3, kWhite, ":LOCAL SAVE MODE"));
  EXPECT_EQ(orderOnFile(), "<missing>") << "written only when the screen closes";
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(orderOnFile(), std::string(1, '\x27'));

  // The next opening highlights the mode now at the top.
  startMenu();
  play();
  EXPECT_TRUE(modeLine(0, kRed, ">GLOBAL LOAD MODE"));
  press(kButtonCross);
  play();
  EXPECT_TRUE(showsText(6, 20, kInfoGrey, "<GLOBAL LOAD MODE>"));
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

TEST_F(ModeOrderTest, TheOrderIsWrittenBeforeAResetOrAStandbyLeaves) {
  startMenu();
  press({kCarryUp, kButtonSelect | kButtonStart});
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(orderOnFile(), std::string(1, '\x27'));
  EXPECT_EQ(console.io().titleLaunches().size(), 1u);

  startMenu();
  press({kCarryDown, kButtonVolUp | kButtonVolDown});
  ASSERT_TRUE(playToEnd());
  ASSERT_TRUE(console.power().inStandby());
  // 0x27 with the modes at positions 0 and 1 exchanged.
  EXPECT_EQ(orderOnFile(), std::string(1, '\x2D'));
}

TEST_F(ModeOrderTest, NoFileWhenTheOrderEndsAsItBegan) {
  startMenu();
  press({kButtonDown, kButtonUp, kCarryDown, kCarryUp, kButtonHome});
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(order(), velmora::kDefaultModeOrder);
  EXPECT_EQ(orderOnFile(), "<missing>");
}

TEST_F(ModeOrderTest, TheChosenModeIsTheCarriedOne) {
  putSlot("globalstate", 'd');
  startMenu();
  // LOCAL SAVE carried down twice, to position 2, and chosen there.
  press({kCarryDown, kCarryDown, kButtonCross});
  play();
  EXPECT_TRUE(showsText(6, 20, kInfoGrey, "<LOCAL SAVE MODE>"));
  press({kButtonCircle});
  play();
  // Back: the chosen mode is highlighted again, at its new place.
  EXPECT_TRUE(modeLine(0, kWhite, ":GLOBAL SAVE MODE"));
  EXPECT_TRUE(modeLine(1, kWhite, ":LOCAL LOAD MODE"));
  EXPECT_TRUE(modeLine(2, kRed, ">LOCAL SAVE MODE"));
  press({kButtonDown, kButtonCross, kButtonDown, kButtonCross});
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(result.slot, 'd');
  EXPECT_EQ(result.global, 1);
  EXPECT_EQ(result.load, 1);
  // GLOBAL SAVE, LOCAL LOAD, LOCAL SAVE, GLOBAL LOAD.
  EXPECT_EQ(orderOnFile(), std::string(1, '\xC9'));
}

TEST_F(ModeOrderTest, AnyOrderByteOnFileIsShownAsItStands) {
  // Every position holds GLOBAL SAVE: four equal lines, the first highlighted.
  writeHostFile(orderFile(), std::string(1, '\x55'));
  loadSettings();
  startMenu();
  play();
  EXPECT_TRUE(modeLine(0, kRed, ">GLOBAL SAVE MODE"));
  for (s32 i = 1; i < 4; ++i) EXPECT_TRUE(modeLine(i, kWhite, ":GLOBAL SAVE MODE")) << i;
  press({kButtonDown, kButtonDown, kButtonCross});
  play();
  EXPECT_TRUE(showsText(6, 20, kInfoGrey, "<GLOBAL SAVE MODE>"));
  press(kButtonCircle);
  play();
  // Back finds the mode at its first position.
  EXPECT_TRUE(modeLine(0, kRed, ">GLOBAL SAVE MODE"));
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

}  // namespace
}  // namespace screens_test
