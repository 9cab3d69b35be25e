// The menu never tells the player a state was saved or loaded unless the
// engine says so: when the engine has not answered within the menu's limit (a
// game keeps the volatile memory for over a minute, so the suspend waits), the
// player is told the state was not confirmed instead of nothing.
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "stick/state_outcome.h"
#include "menu/core/command_threads.h"
#include "model/kernel/partitions.h"
#include "model/kernel/power.h"
#include "model/game/toy_game.h"
#include "platform/records.h"
#include "scenario_fixture.h"

namespace scenario_test {
namespace {

using namespace platform;  // button names

constexpr u32 kRed = 0x000000FF;
constexpr u32 kLineHeight = 24;

class UnconfirmedOutcome : public Scenario {
 protected:
  // The rightmost red pixel of the first warning line, or -1.
  int rightmostRed() {
    const std::vector<u8> frame = shownFrame();
    int rightmost = -1;
    for (u32 y = 0; y < kLineHeight; ++y) {
      for (u32 x = 0; x < 480; ++x) {
        u32 value = 0;
        std::memcpy(&value, &frame[(y * 512 + x) * 4], 4);
        if (value == kRed && static_cast<int>(x) > rightmost) rightmost = static_cast<int>(x);
      }
    }
    return rightmost;
  }
  // Characters are 6 pixels apart, 8 in from the box's edge.
  bool showsTextOfLength(int length) {
    const int rightmost = rightmostRed();
    return rightmost >= 8 + 6 * (length - 1) && rightmost < 8 + 6 * length;
  }
};

TEST_F(UnconfirmedOutcome, PastTheLimitTheMenuSaysTheStateWasNotConfirmed) {
  bootAndPlay();
  console().partitions().lockVolatileForGame();
  tap(kButtonRTrigger | kButtonUp);
  const int length = static_cast<int>(std::strlen(velmora::kStateNotConfirmed));
  ASSERT_LE(length, 32) << "fits a notice box";
  // Well inside the limit nothing is said: the save is under way.
  console().runFor(50'000'000);
  EXPECT_EQ(rightmostRed(), -1);
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomePending);
  EXPECT_TRUE(console().runUntil([&] { return core().frozen != 0 && showsTextOfLength(length); }, 15'000'000))
      << velmora::kStateNotConfirmed;
  EXPECT_TRUE(console().runUntil([&] { return core().frozen == 0; }, 3'000'000));

  // The engine finishes the save once the game lets the memory go.
  console().partitions().unlockVolatileForGame();
  settle(6'000'000);
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDone);
}

}  // namespace
}  // namespace scenario_test
