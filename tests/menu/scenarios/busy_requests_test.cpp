// A request the player makes while a save is still under way: the engine
// serves one at a time, and the player is told that the second was not
// carried out ("STATE NOT SAVED!" / "ANOTHER SAVE IS UNDER WAY") instead of
// it vanishing without a word.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/devices/controller.h"
#include "model/io/io.h"
#include "model/kernel/power.h"
#include "platform/records.h"
#include "scenario_fixture.h"

namespace scenario_test {
namespace {

using namespace platform;  // button names

constexpr u32 kRed = 0x000000FF;
constexpr u32 kNoticeRows = 24;
// The first character cell past "STATE NOT SAVED!" (16 characters, 8 pixels
// each, after the box's inset): only the longer second line reaches it.
constexpr u32 kPastFirstLine = 8 + 8 * 17;

class BusyRequests : public Scenario, public ::testing::WithParamInterface<u64> {
 protected:
  // The widest red text on the shown frame's notice rows, in pixels from
  // the left edge (0 when there is none).
  u32 warningReach() {
    const std::vector<u8> frame = shownFrame();
    u32 reach = 0;
    for (u32 y = 0; y < kNoticeRows; ++y) {
      for (u32 x = 0; x < 480; ++x) {
        u32 pixel = 0;
        std::memcpy(&pixel, &frame[(y * 512 + x) * 4], 4);
        if (pixel == kRed && x + 1 > reach) reach = x + 1;
      }
    }
    return reach;
  }
};

// A quick save into another slot this long after the console woke from the
// first quick save's suspend, while the engine writes its state.
TEST_P(BusyRequests, ASecondQuickSaveWhileTheFirstIsUnderWayIsToldNotLost) {
  bootAndPlay();
  tap(kButtonRTrigger | kButtonUp);
  // Asleep, nothing reads the buttons; once awake, the engine writes the
  // state for a while yet.
  ASSERT_TRUE(console().runUntil([&] { return console().power().asleep(); }, 500'000));
  ASSERT_TRUE(console().runUntil([&] { return !console().power().asleep(); }, 3'000'000));
  console().runFor(GetParam());
  ASSERT_EQ(core().menuRequest, 2) << "the first quick save is still under way";
  console().controller().press(kButtonRTrigger | kButtonDown, console().now(), 4 * kFrameUs);
  u32 widest = 0;
  ASSERT_TRUE(console().runUntil(
      [&] {
        widest = std::max(widest, warningReach());
        return widest > kPastFirstLine;
      },
      8'000'000))
      << "ANOTHER SAVE IS UNDER WAY was never shown";
  ASSERT_TRUE(console().runUntil([&] { return core().frozen == 0 && core().menuRequest == 0; }, 4'000'000));
  settle();
  EXPECT_TRUE(fileExists(statePath('u'))) << "the first save is whole";
  EXPECT_TRUE(fileExists(shotPath('u')));
  EXPECT_FALSE(fileExists(statePath('d'))) << "the second was never carried out";
  EXPECT_FALSE(fileExists(shotPath('d')));
  EXPECT_FALSE(console().io().hostPathOf(std::string(core_test::kStateDir) + "/ABCD12345_d.bmn").has_value());
  EXPECT_EQ(console().power().suspendCount(), 1u);

  // Once the first is done, the same combination saves as usual.
  tap(kButtonRTrigger | kButtonDown);
  settle(4'500'000);
  EXPECT_TRUE(fileExists(statePath('d')));
}

INSTANTIATE_TEST_SUITE_P(Delays, BusyRequests, ::testing::Values(0u, 200'000u, 400'000u),
                         [](const ::testing::TestParamInfo<u64>& delay) { return std::to_string(delay.param / 1000) + "msAfterTheWake"; });

}  // namespace
}  // namespace scenario_test
