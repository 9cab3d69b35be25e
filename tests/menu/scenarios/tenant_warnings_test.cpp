// The menu's warnings of the engine's upper-memory and origin refusals: after
// "STATE NOT SAVED!" or "STATE NOT LOADED!" the two lines of the cause and of
// what to change, in turn, while the game is held; then the game goes on.
#include <cstring>
#include <string>
#include <vector>

#include "stick/state_outcome.h"
#include "menu/core/menu_state.h"
#include "model/devices/controller.h"
#include "model/kernel/power.h"
#include "model/game/toy_game.h"
#include "platform/records.h"
#include "scenario_fixture.h"

namespace scenario_test {
namespace {

using namespace platform;  // button names

constexpr u32 kRed = 0x000000FF;
constexpr u32 kLineHeight = 24;

class TenantWarnings : public Scenario {
 protected:
  void bootWith(const model::ConsoleConfig& config) {
    boot(config);
    ASSERT_EQ(startMenu(), 0);
    startGame(300'000);
    ASSERT_EQ(core().servingRequests, 1);
  }

  // The rightmost red pixel in the n-th warning line, or -1.
  int rightmostRed(const std::vector<u8>& frame, u32 line) {
    int rightmost = -1;
    for (u32 y = line * kLineHeight; y < (line + 1) * kLineHeight; ++y) {
      for (u32 x = 0; x < 480; ++x) {
        u32 value = 0;
        std::memcpy(&value, &frame[(y * 512 + x) * 4], 4);
        if (value == kRed && static_cast<int>(x) > rightmost) rightmost = static_cast<int>(x);
      }
    }
    return rightmost;
  }

  // Whether the warning box shows a text of this many characters: its last
  // character is drawn there (the font's characters are 6 pixels apart, 8 in
  // from the box's edge).
  bool showsTextOfLength(int length) {
    const int rightmost = rightmostRed(shownFrame(), 0);
    return rightmost >= 8 + 6 * (length - 1) && rightmost < 8 + 6 * length && rightmostRed(shownFrame(), 1) == -1;
  }

  // Presses the buttons; the lines must follow one another in the warning
  // box while the game is held.
  void expectWarnings(u32 buttons, const std::vector<std::string>& lines) {
    console().controller().press(buttons, console().now(), 3 * kFrameUs);
    for (const std::string& line : lines) {
      EXPECT_TRUE(console().runUntil(
          [&] { return core().frozen != 0 && showsTextOfLength(static_cast<int>(line.size())); }, 4'000'000))
          << line;
    }
  }

  void expectTheGameGoesOn() {
    ASSERT_TRUE(console().runUntil([&] { return core().frozen == 0; }, 3'000'000));
    const u32 frame = console().game().frameCounter();
    console().runFor(300'000);
    EXPECT_GT(console().game().frameCounter(), frame + 10);
  }
};

TEST_F(TenantWarnings, AQuickSaveBesideTheUmdCacheModuleNamesItAndTheSetting) {
  model::ConsoleConfig config = core_test::defaultConfig();
  config.tenants.umdCacheModule = true;
  bootWith(config);
  expectWarnings(kButtonRTrigger | kButtonUp,
                 {"STATE NOT SAVED!", "the UMD cache module is loaded", "turn the UMD cache off"});
  expectTheGameGoesOn();
  EXPECT_EQ(console().power().suspendCount(), 0u);
  EXPECT_FALSE(fileExists(statePath('u')));
  EXPECT_FALSE(fileExists(shotPath('u')));
}

TEST_F(TenantWarnings, AStateMadeOnAnotherSystemVersionSaysWhichVersions) {
  bootWith(core_test::defaultConfig());  // 6.60
  console().controller().press(kButtonRTrigger | kButtonUp, console().now(), 3 * kFrameUs);
  settle();
  const std::vector<u8> made = readFile(statePath('u'));
  ASSERT_FALSE(made.empty());

  model::ConsoleConfig newer = core_test::defaultConfig();
  newer.systemVersion = 0x06060110;  // 6.61
  bootWith(newer);
  writeFile(statePath('u'), std::string(made.begin(), made.end()));
  expectWarnings(kButtonLTrigger | kButtonUp, {"STATE NOT LOADED!", "made on 6.60", "this console runs 6.61"});
  expectTheGameGoesOn();
  EXPECT_EQ(console().power().suspendCount(), 0u);
}

}  // namespace
}  // namespace scenario_test
