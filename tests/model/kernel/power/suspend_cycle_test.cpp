// The power service's suspend cycle: events, the hooked function, the sleep and
// what wakes it, and what the rest of the system sees meanwhile.
#include <gmock/gmock.h>

#include <cstdio>

#include "model/kernel/scheduler_errors.h"
#include "platform/address.h"
#include "tests/model/kernel/power/power_fixture.h"

namespace model::testing {
namespace {

using ::testing::ElementsAre;

std::string eventText(const char* who, u32 event, u32 name) {
  char text[96];
  std::snprintf(text, sizeof text, "%s event 0x%x \"%s\"", who, event,
                Console::current().memory().readString(name).c_str());
  return text;
}

// Like the engine's handler: on the suspend event it sets the wake alarm two
// seconds ahead.
u32 alarmSettingHandler(u32 event, u32 name, u32, u32) {
  // It sees every event of the cycle; the two it acts on tell the order.
  if (event != platform::kEventSuspending && event != platform::kEventResumed) return 0;
  note(eventText("alarm handler", event, name));
  if (event == platform::kEventSuspending) {
    u64 tick = 0;
    sceRtcGetCurrentTick(&tick);
    sceRtcTickAddSeconds(&tick, &tick, 2);
    sceRtcSetAlarmTick(&tick);
  }
  return 0;
}

u32 resumeOnlyHandler(u32 event, u32 name, u32, u32) {
  note(eventText("resume handler", event, name));
  return 0;
}

u32 hookedPowerFunction(u32 argument) {
  note("hooked function, argument " + std::to_string(argument) +
       (Console::current().scheduler().consoleAsleep() ? ", asleep" : ", awake"));
  return 0;
}

TEST_F(PowerTest, ARequestedSuspendRunsItsStepsInOrderAndTheAlarmWakesIt) {
  ASSERT_EQ(sceKernelRegisterSysEventHandler(
                handlerRecord(0x00ffff00, platform::codeAddressOf<&alarmSettingHandler>())), 0);
  ASSERT_EQ(sceKernelRegisterSysEventHandler(
                handlerRecord(0x00400000, platform::codeAddressOf<&resumeOnlyHandler>())), 0);
  // Its mask has no bit of any event of the cycle.
  ASSERT_EQ(sceKernelRegisterSysEventHandler(
                handlerRecord(0x01000000, platform::codeAddressOf<&resumeOnlyHandler>())), 0);
  const CodeAddress hook = platform::codeAddressOf<&hookedPowerFunction>();
  power().setHookableFunction(hook, 0x1234);

  spawn("requester", 16, [] {
    note("requesting");
    note("request returned " + std::to_string(scePowerRequestSuspend()));
    sceKernelDelayThread(200);
    note("requester goes on");
    return 0;
  });
  // Its delay ends while the console sleeps: it runs only after the resume.
  spawn("bystander", 4, [] {
    sceKernelDelayThread(1500);
    note("bystander");
    return 0;
  });
  scheduler().runFor(3'000'000);

  // The newest handler hears each event first.
  EXPECT_THAT(transcript(),
              ElementsAre("0 requesting", "0 request returned 0", "200 requester goes on",
                          "1000 alarm handler event 0x401 \"suspend\"",
                          "31000 hooked function, argument 4660, awake",
                          "2051000 resume handler event 0x400000 \"resume\"",
                          "2051000 alarm handler event 0x400000 \"resume\"", "2051000 bystander"));
  char hookLine[48];
  std::snprintf(hookLine, sizeof hookLine, "31000 us hook called at 0x%08x", hook);
  EXPECT_THAT(powerLog(true),
              ElementsAre("0 us suspend requested", "1000 us events 0x100 0x200 0x201 0x202 0x400 0x401 0x402",
                          "1000 us frozen, the volatile memory locked",
                          "1000 us events 0x1000" + codes(0x400f, 0x4000), hookLine, "31000 us scratchpad saved",
                          "51000 us asleep", "2001000 us woken by the alarm", "2051000 us scratchpad restored",
                          "2051000 us events" + codes(0x10000, 0x1000f) + " 0x40000",
                          "2051000 us the volatile memory released",
                          "2051000 us events 0x100000 0x100001 0x100002 0x400000"));
  EXPECT_FALSE(power().alarm().has_value());  // cleared when it fired
  EXPECT_FALSE(power().asleep());
  EXPECT_FALSE(power().suspending());
  EXPECT_EQ(power().suspendCount(), 1u);
}

TEST_F(PowerTest, AUserSuspendWithoutAlarmSleepsUntilThePowerSwitch) {
  ASSERT_EQ(sceKernelRegisterSysEventHandler(
                handlerRecord(0x00400000, platform::codeAddressOf<&resumeOnlyHandler>())), 0);
  int ticks = 0;
  spawn("ticker", 20, [&] {
    for (;;) {
      sceKernelDelayThread(100'000);
      ++ticks;
    }
    return 0;
  });
  power().pressPowerSwitch();  // awake: the user's own suspend
  scheduler().runFor(10'000'000);
  EXPECT_TRUE(power().asleep());
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(scheduler().now(), 10'000'000u);
  // Asleep, a run's condition can wait only until its deadline.
  EXPECT_FALSE(scheduler().runUntil([] { return false; }, 1000));

  power().pressPowerSwitch();
  scheduler().runFor(kWakeUpUs);
  EXPECT_FALSE(power().asleep());
  EXPECT_THAT(powerLog(), ElementsAre("0 us user suspend", "1000 us events 0x100 0x200 0x201 0x202 0x400 0x401 0x402",
                                      "1000 us frozen, the volatile memory locked",
                                      "1000 us events 0x1000" + codes(0x400f, 0x4000), "31000 us scratchpad saved",
                                      "51000 us asleep", "10001000 us woken by the power switch",
                                      "10051000 us scratchpad restored",
                                      "10051000 us events" + codes(0x10000, 0x1000f) + " 0x40000",
                                      "10051000 us the volatile memory released",
                                      "10051000 us events 0x100000 0x100001 0x100002 0x400000"));
  EXPECT_THAT(transcript(), ElementsAre("10051000 resume handler event 0x400000 \"resume\""));
  // The ticker's delays that ended during the sleep all end at the wake.
  EXPECT_EQ(ticks, 1);
}

// The console never refuses the request: one made before the freeze joins the
// suspend under way, one made during its resume gets a suspend of its own.
TEST_F(PowerTest, OneSuspendAtATimeAndNoRequestRefused) {
  EXPECT_EQ(scePowerRequestSuspend(), 0);
  EXPECT_EQ(scePowerRequestSuspend(), 0);
  EXPECT_EQ(power().userSuspend(), 0);
  scheduler().runFor(100'000);
  EXPECT_TRUE(power().asleep());
  EXPECT_EQ(power().suspendCount(), 1u);
  power().pressPowerSwitch();
  scheduler().runFor(kWakeUpUs);
  EXPECT_FALSE(power().suspending());
  EXPECT_EQ(scePowerRequestSuspend(), 0);
  scheduler().runFor(100'000);
  EXPECT_EQ(power().suspendCount(), 2u);
}

TEST_F(PowerTest, TheAlarmMustBeAheadOfTheClockToWakeTheConsole) {
  u64 tick = 0;
  sceRtcGetCurrentTick(&tick);
  sceRtcSetAlarmTick(&tick);  // passed by the time the console sleeps
  power().userSuspend();
  scheduler().runFor(5'000'000);
  EXPECT_TRUE(power().asleep());
  EXPECT_FALSE(power().alarm().has_value());

  // Set while the console sleeps (by the scenario), it ends the sleep then.
  sceRtcGetCurrentTick(&tick);
  tick += 250'000;
  sceRtcSetAlarmTick(&tick);
  scheduler().runFor(1'000'000);
  EXPECT_FALSE(power().asleep());
  EXPECT_EQ(powerLog().at(6), "5250000 us woken by the alarm");
}

TEST_F(PowerTest, HandlerRecordsAreChecked) {
  platform::SysEventHandler* record = handlerRecord(0x00ffff00, 0);
  EXPECT_EQ(sceKernelRegisterSysEventHandler(nullptr), error::kInvalidPointer);
  record->size = 0x20;
  EXPECT_EQ(sceKernelRegisterSysEventHandler(record), error::kHandlerRecordSize);
  record->size = sizeof *record;
  EXPECT_EQ(sceKernelRegisterSysEventHandler(record), 0);
  EXPECT_EQ(sceKernelRegisterSysEventHandler(record), error::kHandlerRegistered);
  EXPECT_EQ(power().unregisterHandler(record), 0);
  EXPECT_EQ(power().unregisterHandler(record), error::kHandlerUnknown);
}

}  // namespace
}  // namespace model::testing
