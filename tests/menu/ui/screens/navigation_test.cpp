// Every way the buttons lead through the two screens, as key sequences and
// what the menu hands back.
#include <string>
#include <vector>

#include "screens_fixture.h"

namespace screens_test {
namespace {

constexpr u32 X = kButtonCross;
constexpr u32 O = kButtonCircle;
constexpr u32 U = kButtonUp;
constexpr u32 D = kButtonDown;
constexpr u32 SQ = kButtonSquare;
constexpr u32 TRI = kButtonTriangle;
constexpr u32 HOME = kButtonHome;
// Both buttons of a combination go down in the same press.
constexpr u32 RESET = kButtonSelect | kButtonStart;
constexpr u32 STANDBY = kButtonVolUp | kButtonVolDown;

struct Step {
  u32 buttons;
  u64 holdUs = kPressUs;
};

// kNothing means the menu returned without a choice. After kStandby it does not return at all.
enum class End { kChosen, kNothing, kReset, kStandby };

struct NavigationCase {
  const char* name;
  // False makes the test load SwapButtons = False, which lets circle select and cross go back.
  bool crossSelects;  // SwapButtons
  std::vector<Step> keys;
  End end;
  // This and the two fields below are compared only when a choice is expected. The letter names
  // the slot: 'u' is the first, 'd' the second, 'l' the third and 's' the ninth.
  char slot = 0;
  s32 global = 0;
  s32 load = 0;
};

// GoogleTest finds this through the type's namespace and prints the case name in place of the raw
// bytes.
void PrintTo(const NavigationCase& c, std::ostream* out) { *out << c.name; }

// Local slots 1 and 2 and global slot 9 hold state files; the others do not.
const NavigationCase kCases[] = {
    {"first mode, first slot", true, {{X}, {X}}, End::kChosen, 'u', 0, 0},
    {"global save, third slot", true, {{D}, {X}, {D}, {D}, {X}}, End::kChosen, 'l', 1, 0},
    {"up wraps to the last mode and the last slot", true, {{U}, {X}, {U}, {X}}, End::kChosen, 's', 1, 1},
    {"down wraps from the last slot to the first", true, {{X}, {U}, {D}, {X}}, End::kChosen, 'u', 0, 0},
    {"local load of a slot with a file", true, {{D}, {D}, {X}, {D}, {X}}, End::kChosen, 'd', 0, 1},
    {"local load ignores an empty slot", true, {{D}, {D}, {X}, {D}, {D}, {X}, {HOME}}, End::kNothing},
    {"global load ignores an empty slot, then takes a full one", true, {{U}, {X}, {X}, {U}, {X}}, End::kChosen,
     's', 1, 1},
    {"local save takes an empty slot", true, {{X}, {D}, {D}, {X}}, End::kChosen, 'l', 0, 0},
    {"back on the mode screen closes", true, {{O}}, End::kNothing},
    {"HOME on the mode screen closes", true, {{HOME}}, End::kNothing},
    {"HOME on the slot screen closes", true, {{X}, {D}, {HOME}}, End::kNothing},
    {"back keeps the mode and puts the cursor on slot 1", true, {{D}, {X}, {D}, {D}, {O}, {X}, {X}},
     End::kChosen, 'u', 1, 0},
    {"back twice closes", true, {{X}, {O}, {O}}, End::kNothing},
    {"up wins over down", true, {{U | D}, {X}, {U | D}, {X}}, End::kChosen, 's', 1, 1},
    {"triangle does nothing on the mode screen", true, {{TRI}, {X}, {X}}, End::kChosen, 'u', 0, 0},
    {"a held down moves one step", true, {{D, 500'000}, {X}, {D, 400'000}, {X}}, End::kChosen, 'd', 1, 0},
    {"select and back together: select wins", true, {{X | O}, {X | O}}, End::kChosen, 'u', 0, 0},
    {"reset on the mode screen", true, {{RESET}}, End::kReset},
    {"reset on the slot screen", true, {{X}, {D}, {RESET}}, End::kReset},
    {"standby on the mode screen", true, {{STANDBY}}, End::kStandby},
    {"standby on the slot screen", true, {{X}, {STANDBY}}, End::kStandby},
    {"swapped: circle selects", false, {{O}, {D}, {O}}, End::kChosen, 'd', 0, 0},
    {"swapped: cross closes the mode screen", false, {{X}}, End::kNothing},
    {"swapped: cross goes back", false, {{O}, {X}, {D}, {O}, {O}}, End::kChosen, 'u', 1, 0},
};

class NavigationTest : public ScreensTest, public ::testing::WithParamInterface<NavigationCase> {};

// For the keys up, cross, up, cross, the first up wraps to global load and the second to slot 9,
// so the result is 's' with global 1 and load 1.
TEST_P(NavigationTest, KeysLeadToTheChoice) {
  const NavigationCase& c = GetParam();
  if (!c.crossSelects) loadSettings("SwapButtons = False\r\n");
  putSlot(kGameId, 'u', "first", 0x0000F8);
  putSlot(kGameId, 'd', "second");
  putSlot("globalstate", 's', "ninth", 0xF80000);
  // Taken before the menu opens, as the picture that closing it has to bring back.
  const std::vector<u8> before = frameBytes();

  startMenu();
  for (const Step& step : c.keys) press(step.buttons, step.holdUs);
  ASSERT_TRUE(playToEnd()) << console.scheduler().describeThreads();

  // The caller gets nothing back from a standby, so the checks on the result and the restored
  // frame below do not apply.
  if (c.end == End::kStandby) {
    EXPECT_TRUE(console.power().inStandby());
    EXPECT_FALSE(result.returned);
    return;
  }
  EXPECT_FALSE(console.power().inStandby());
  // A reset asks for one launch and still returns to the caller, with the same empty result as
  // closing without a choice.
  EXPECT_EQ(console.io().titleLaunches().size(), c.end == End::kReset ? 1u : 0u);
  if (c.end == End::kChosen) {
    EXPECT_EQ(result.slot, static_cast<s8>(c.slot));
    EXPECT_EQ(result.global, c.global);
    EXPECT_EQ(result.load, c.load);
  } else {
    EXPECT_EQ(result.slot, -1);
    // A choice gives 0 or 1 here, so -7 cannot be mistaken for one.
    EXPECT_EQ(result.global, -7);
    EXPECT_EQ(result.load, -7);
  }
  // Closed: the game's image is back and every image block given back.
  EXPECT_EQ(frameBytes(), before);
  const velmora::MenuState& state = velmora::menuState();
  // An image left non-empty would still hold its block after the menu has closed.
  EXPECT_TRUE(velmora::isEmpty(state.screens.menuBacking));
  EXPECT_TRUE(velmora::isEmpty(state.screens.paneBacking));
  for (const velmora::ImageBuffer& thumbnail : state.ui.slots.thumbnailCache) {
    EXPECT_TRUE(velmora::isEmpty(thumbnail));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, NavigationTest, ::testing::ValuesIn(kCases));

TEST_F(ScreensTest, ResetRelaunchesTheRunningTitle) {
  // The path and type set here must arrive unchanged in the launch request.
  std::strcpy(velmora::menuState().core.launchFile, "ms0:/PSP/GAME/ABCD12345/EBOOT.PBP");
  velmora::menuState().core.launchType = 0x141;
  // The folder has to exist before the file can be written into it.
  std::filesystem::create_directories(host("PSP/GAME/ABCD12345"));
  writeHostFile(host("PSP/GAME/ABCD12345/EBOOT.PBP"), "game");
  startMenu();
  press(kButtonSelect | kButtonStart);
  ASSERT_TRUE(playToEnd());
  ASSERT_EQ(console.io().titleLaunches().size(), 1u);
  EXPECT_EQ(console.io().titleLaunches()[0].applicationType, 0x141);
  EXPECT_EQ(console.io().titleLaunches()[0].path, "ms0:/PSP/GAME/ABCD12345/EBOOT.PBP");
}

TEST_F(ScreensTest, ButtonsHeldAtTheOpeningCountAsNewPresses) {
  putSlot(kGameId, 'u');
  // Pressed before the menu starts, so its first sample already sees the button down.
  console.controller().setButtons(kButtonCross);
  startMenu();
  console.runFor(200'000);
  // The mode was chosen at the first sample; the slot screen waits for the
  // cross to be let go before it reads any button.
  console.controller().setButtons(0);
  console.runFor(100'000);
  EXPECT_TRUE(showsText(6, 20, kInfoGrey, "<LOCAL SAVE MODE>"));
  EXPECT_FALSE(result.returned);
  // A fresh press after the release is what picks slot 1. Had the held cross counted twice, the
  // menu would have returned before this point.
  press(kButtonCross);
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(result.slot, 'u');
}

TEST_F(ScreensTest, ScreensWaitForEveryMenuButtonToBeLetGo) {
  startMenu();
  // HOME closes the menu, but not while NOTE is still held.
  press(kButtonHome);
  // NOTE is held for 300 ms, long enough to outlast the scripted HOME press.
  console.controller().press(kButtonNote, scriptAt - kPressUs / 2, 300'000);
  play();
  EXPECT_FALSE(result.returned);
  // The limit of 400 ms is longer than the hold, so the menu has time to notice the release and
  // return.
  ASSERT_TRUE(console.runUntil([this] { return result.returned; }, 400'000));
  EXPECT_GE(console.now(), scriptAt - kPressUs / 2 + 300'000);
}

TEST_F(ScreensTest, AnEmptyResetCombinationNeverFires) {
  loadSettings();
  // A mask of 0 is contained in any button state, even none pressed, so a plain mask test would
  // fire on the first sample.
  velmora::menuSettings().resetKey = 0;
  velmora::menuSettings().shutdownKey = 0;
  startMenu();
  console.runFor(300'000);
  EXPECT_FALSE(result.returned);
  EXPECT_TRUE(console.io().titleLaunches().empty());
  EXPECT_FALSE(console.power().inStandby());
  // The menu must still react to other buttons, and this also lets it finish before the test ends.
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

}  // namespace
}  // namespace screens_test
