// A save whose suspend something holds up for a while, as the console's power
// service runs it: 0x401 goes out on every round of its phase-1 loop, and the
// engine's wake alarm moves with it, so the console still wakes by itself and
// the file is written however long the hold lasted.
#include <functional>
#include <iterator>
#include <string>

#include "engine/engine.h"
#include "stick/state_outcome.h"
#include "engine_fixture.h"
#include "model/devices/media_engine.h"
#include "model/kernel/partitions.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"

namespace engine_test {
namespace {

// The engine's alarm after the last event before the hooked function.
constexpr u64 kWakeAfterLastEventUs = 2'500'000;

struct Hold {
  const char* named;
  u64 lasts;
  std::function<void(model::Console&)> take;
  std::function<void(model::Console&)> release;
};

const Hold kHolds[] = {
    {"VolatileLockHeld by the game for 3 s", 3'000'000, [](model::Console& c) { c.partitions().lockVolatileForGame(); },
       [](model::Console& c) { c.partitions().unlockVolatileForGame(); }},
    {"VolatileLockHeld by the game for 10 s", 10'000'000,
       [](model::Console& c) { c.partitions().lockVolatileForGame(); },
       [](model::Console& c) { c.partitions().unlockVolatileForGame(); }},
      {"a power lock for 3 s", 3'000'000, [](model::Console& c) { c.power().lockPower(); },
       [](model::Console& c) { c.power().unlockPower(); }},
      {"a busy Media Engine for 3 s", 3'000'000,
       [](model::Console& c) {
         c.mediaEngine().start();
         c.mediaEngine().keepBusyUntil(c.scheduler().now() + 3'000'000);
       },
       [](model::Console&) {}},
};

class SuspendHolds : public EngineScenario, public ::testing::WithParamInterface<usize> {};

TEST_P(SuspendHolds, VolatileLockHeldPowerLocksAndABusyMediaEngineStillWakeAndWrite) {
  const Hold& hold = kHolds[GetParam()];
  {
    SCOPED_TRACE(hold.named);
    boot();
    hold.take(console());
    ASSERT_EQ(ambervale::pspLsSaveState('u', 0), 0);
    console().runFor(hold.lasts);
    EXPECT_TRUE(console().power().suspending());
    EXPECT_FALSE(console().power().asleep());
    EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomePending);
    const u64 released = console().scheduler().now();
    hold.release(console());
    settle();
    EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDone) << console().power().eventLog();
    EXPECT_TRUE(fileExists(statePath('u')));
    ASSERT_TRUE(console().power().lastWake().has_value()) << "woken by the alarm";
    // The engine's wake-up time after the round that found nothing holding
    // it: two seconds, and room for the routine, from the last event.
    EXPECT_GE(*console().power().lastWake(), released + kWakeAfterLastEventUs);
    EXPECT_LE(*console().power().lastWake(), released + kWakeAfterLastEventUs + model::kPhase1RoundUs);
  }
}

INSTANTIATE_TEST_SUITE_P(Holds, SuspendHolds, ::testing::Range<usize>(0, std::size(kHolds)));

}  // namespace
}  // namespace engine_test
