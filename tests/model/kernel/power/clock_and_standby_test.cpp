// The real-time clock, the battery as configured, and standby.
#include <gmock/gmock.h>

#include "model/kernel/scheduler_errors.h"
#include "tests/model/kernel/power/power_fixture.h"

namespace model::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(PowerTest, TheClockIsTheBootTickPlusTheVirtualTime) {
  scheduler().runFor(1234);
  u64 tick = 0;
  EXPECT_EQ(sceRtcGetCurrentTick(&tick), 0);
  // The clock moves one tick per microsecond of virtual time, so running for 1234 adds exactly
  // 1234 ticks.
  EXPECT_EQ(tick, console_.config().bootTick + 1234);
  u64 later = 0;
  EXPECT_EQ(sceRtcTickAddSeconds(&later, &tick, 2), 0);
  EXPECT_EQ(later, tick + 2'000'000);
  EXPECT_EQ(sceRtcGetCurrentTick(nullptr), error::kClockNullPointer);
  EXPECT_EQ(sceRtcTickAddSeconds(&later, nullptr, 1), error::kClockNullPointer);

  EXPECT_EQ(sceRtcSetAlarmTick(&later), 0);
  EXPECT_EQ(power().alarm(), later);
  // Here null is a valid request that clears the alarm, while the two clock calls above return an
  // error for it.
  EXPECT_EQ(sceRtcSetAlarmTick(nullptr), 0);
  EXPECT_FALSE(power().alarm().has_value());
}

TEST_F(PowerTest, TheBatteryIsAsConfigured) {
  EXPECT_EQ(scePowerGetBatteryLifeTime(), console_.config().batteryLifeMinutes);
  EXPECT_EQ(scePowerGetBatteryLifePercent(), console_.config().batteryPercent);
  EXPECT_EQ(scePowerGetBatteryChargingStatus(), console_.config().batteryCharging);
}

TEST_F(PowerTest, AfterStandbyNoThreadRunsAgain) {
  int ticks = 0;
  spawn("ticker", 20, [&] {
    for (;;) {
      sceKernelDelayThread(200);
      ++ticks;
    }
    return 0;
  });
  spawn("switcher", 16, [] {
    sceKernelDelayThread(1100);
    note("standby");
    scePowerRequestStandby();
    note("never reached");
    return 0;
  });
  scheduler().runFor(10'000);
  // The ticker wakes at 200, 400, 600, 800 and 1000 us. Its sixth wake-up would come at 1200,
  // after the standby at 1100.
  EXPECT_EQ(ticks, 5);
  // Virtual time still runs to the end of the period although no thread is left to run.
  EXPECT_EQ(scheduler().now(), 10'000u);
  // The request does not return to its caller, so the note after it is missing here.
  EXPECT_THAT(transcript(), ElementsAre("1100 standby"));
  EXPECT_THAT(powerLog(), ElementsAre("1100 us standby"));
  EXPECT_TRUE(power().inStandby());
  EXPECT_EQ(scePowerRequestSuspend(), error::kPowerOff);
  EXPECT_FALSE(scheduler().runUntil([] { return false; }, 1000));  // off: no deadlock either
}

}  // namespace
}  // namespace model::testing
