// The power service's protocol with the handlers: the order it reaches them
// in, the answers it honours (a refused query, busy at 0x402 and 0x100002),
// the freeze and the melt, and what else holds the phase-1 loop up.
#include <gmock/gmock.h>

#include <cstdio>
#include <string>

#include "model/kernel/partitions.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/suspend_events.h"
#include "platform/address.h"
#include "tests/model/kernel/power/power_fixture.h"

namespace model::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string hexCode(u32 code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", code);
  return text;
}

// Three handlers alike but for their names, which each writes down with the
// events of the query and the resume's end.
template <char Name>
u32 namedHandler(u32 event, u32, u32, u32) {
  if (event == suspend_event::kQuery || event == suspend_event::kResumeComplete) {
    note(std::string(1, Name) + " " + hexCode(event));
  }
  return 0;
}

TEST_F(PowerTest, NewestFirstThroughTheRecordsLinks) {
  platform::SysEventHandler* a = handlerRecord(0x00ffff00, platform::codeAddressOf<&namedHandler<'a'>>());
  platform::SysEventHandler* b = handlerRecord(0x00ffff00, platform::codeAddressOf<&namedHandler<'b'>>());
  platform::SysEventHandler* c = handlerRecord(0x00ffff00, platform::codeAddressOf<&namedHandler<'c'>>());
  for (platform::SysEventHandler* record : {a, b, c}) ASSERT_EQ(sceKernelRegisterSysEventHandler(record), 0);
  // The list is in the records: the newest links to the one before it.
  EXPECT_EQ(c->next, console_.memory().addressOf(b));
  EXPECT_EQ(b->next, console_.memory().addressOf(a));

  power().userSuspend();
  scheduler().runFor(100'000);
  power().pressPowerSwitch();
  scheduler().runFor(kWakeUpUs);
  ASSERT_EQ(power().unregisterHandler(b), 0);
  EXPECT_EQ(c->next, console_.memory().addressOf(a));
  power().userSuspend();
  scheduler().runFor(100'000);
  power().pressPowerSwitch();
  scheduler().runFor(kWakeUpUs);

  std::vector<std::string> heard;
  for (const std::string& line : transcript()) heard.push_back(line.substr(line.find(' ') + 1));
  EXPECT_THAT(heard, ElementsAre("c 0x100", "b 0x100", "a 0x100", "c 0x400000", "b 0x400000", "a 0x400000",
                                 "c 0x100", "a 0x100", "c 0x400000", "a 0x400000"));
}

// After a restore the list is checked where memory holds it: a damaged
// record ends the run naming it.
TEST_F(PowerTest, AHandlerListDamagedInMemoryIsNamedAtTheRestore) {
  platform::SysEventHandler* a = handlerRecord(0x00ffff00, platform::codeAddressOf<&namedHandler<'a'>>());
  platform::SysEventHandler* b = handlerRecord(0x00ffff00, platform::codeAddressOf<&namedHandler<'b'>>());
  for (platform::SysEventHandler* record : {a, b}) ASSERT_EQ(sceKernelRegisterSysEventHandler(record), 0);
  power().checkHandlerList();
  a->size = 0x20;
  EXPECT_DEATH(power().checkHandlerList(), "the system event handler record at 0x[0-9a-f]+ has the size word 32");
  a->size = sizeof(platform::SysEventHandler);
  a->next = console_.memory().addressOf(b);
  EXPECT_DEATH(power().checkHandlerList(), "the system event handler list loops");
  a->next = 0x08000001;
  EXPECT_DEATH(power().checkHandlerList(), "record at 0x08000001 is not in main memory");
}

u32 refusingHandler(u32 event, u32, u32, u32) {
  if (event == suspend_event::kQuery) return static_cast<u32>(-1);
  return 0;
}

u32 listeningHandler(u32 event, u32, u32, u32) {
  note("heard " + hexCode(event));
  return 0;
}

u32 hookNotingItsCall(u32) {
  note("hook");
  return 0;
}

// A query that a handler refuses is cancelled: 0x101 reaches every handler and
// nothing else happens, neither suspend nor resume.
TEST_F(PowerTest, QueryRefusedMeansNoSuspendAndNoResume) {
  ASSERT_EQ(sceKernelRegisterSysEventHandler(handlerRecord(0x00ffff00, platform::codeAddressOf<&listeningHandler>())), 0);
  platform::SysEventHandler* refuser = handlerRecord(0x00ffff00, platform::codeAddressOf<&refusingHandler>());
  ASSERT_EQ(sceKernelRegisterSysEventHandler(refuser), 0);
  power().setHookableFunction(platform::codeAddressOf<&hookNotingItsCall>(), 0);

  EXPECT_EQ(scePowerRequestSuspend(), 0) << "the request itself is never refused";
  scheduler().runFor(3'000'000);
  EXPECT_FALSE(power().suspending());
  EXPECT_FALSE(power().lastWake().has_value()) << "it never slept";
  EXPECT_THAT(transcript(), ElementsAre("1000 heard 0x100", "1000 heard 0x101"));
  char refused[64];
  std::snprintf(refused, sizeof refused, "1000 us query refused by the handler at 0x%08x",
                console_.memory().addressOf(refuser));
  EXPECT_THAT(powerLog(), ElementsAre("0 us suspend requested", "1000 us events 0x100", refused, "1000 us events 0x101"));

  // Once it agrees the next request goes through.
  ASSERT_EQ(power().unregisterHandler(refuser), 0);
  transcript().clear();
  EXPECT_EQ(scePowerRequestSuspend(), 0);
  scheduler().runFor(100'000);
  EXPECT_TRUE(power().asleep());
  EXPECT_THAT(transcript(), ::testing::Contains(HasSubstr("hook")));
}

// The freeze and the melt, as a handler sees them: the volatile memory is the
// power service's from the freeze until just after the melt.
u32 freezeAndMeltHandler(u32 event, u32, u32, u32) {
  if (event != suspend_event::kFreeze && event != suspend_event::kMelt && event != suspend_event::kResumeLateFirst) {
    return 0;
  }
  const bool powerService = Console::current().partitions().volatileHolder() == VolatileHolder::PowerService;
  note(hexCode(event) + (powerService ? " locked by the power service" : " unlocked"));
  return 0;
}

TEST_F(PowerTest, FreezeAndMeltSeenByAHandler) {
  ASSERT_EQ(sceKernelRegisterSysEventHandler(handlerRecord(0x00ffff00, platform::codeAddressOf<&freezeAndMeltHandler>())), 0);
  power().userSuspend();
  scheduler().runFor(1'000'000);
  power().pressPowerSwitch();
  scheduler().runFor(kWakeUpUs);
  EXPECT_THAT(transcript(), ElementsAre("1000 0x1000 locked by the power service",
                                        "1050000 0x40000 locked by the power service", "1050000 0x100000 unlocked"));
}

// What holds the phase-1 loop up, one at a time: each holds it for as long as
// it lasts, 0x401 and 0x402 going out on every round meanwhile, and the threads
// running between rounds.
int busyRoundsLeft = 0;
u32 busyAtRoundEnd(u32 event, u32, u32, u32) {
  if (event == suspend_event::kPhase1Round) note("0x401");
  if (event == suspend_event::kPhase1Busy && busyRoundsLeft > 0) {
    --busyRoundsLeft;
    return static_cast<u32>(-1);
  }
  return 0;
}

TEST_F(PowerTest, WhatHoldsThePhaseOneLoopUp) {
  ASSERT_EQ(sceKernelRegisterSysEventHandler(handlerRecord(0x00ffff00, platform::codeAddressOf<&busyAtRoundEnd>())), 0);
  struct Case {
    const char* named;
    std::function<void(Power&)> hold;     // before the request
    std::function<void(Power&)> release;  // 45 ms after it, from a thread
    const char* logged;
    u32 rounds;  // 0x401s in all
  };
  s32 callback = -1;
  const Case cases[] = {
      {"a power lock", [](Power& p) { p.lockPower(); },
       [](Power& p) { EXPECT_EQ(p.unlockPower(), 0); }, "a power lock", 6},
      {"a busy handler", [](Power&) { busyRoundsLeft = 3; }, [](Power&) {}, "a handler busy at 0x402", 4},
      {"a power callback",
       [&](Power& p) { callback = p.registerPowerCallback("game", [] { note("told"); }); },
       [&](Power& p) { p.powerCallbackDone(callback); }, "a busy power callback", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    transcript().clear();
    const usize logFrom = power().events().size();
    c.hold(power());
    spawn("releaser", 16, [&] {
      sceKernelDelayThread(45'000);
      c.release(power());
      return 0;
    });
    ASSERT_EQ(scePowerRequestSuspend(), 0);
    scheduler().runFor(500'000);
    EXPECT_TRUE(power().asleep());
    u32 rounds = 0;
    for (const std::string& line : transcript()) rounds += line.ends_with("0x401") ? 1 : 0;
    EXPECT_EQ(rounds, c.rounds);
    std::string log;
    for (usize i = logFrom; i < power().events().size(); ++i) log += describe(power().events()[i]) + "\n";
    EXPECT_THAT(log, HasSubstr(std::string("held up by ") + c.logged + "\n"));
    power().pressPowerSwitch();
    scheduler().runFor(kWakeUpUs);
  }
  EXPECT_EQ(power().unlockPower(), error::kPowerNotLocked);
}

// Busy at 0x100002 repeats it, round after round, with the threads running.
int resumeBusyRounds = 0;
u32 busyLate(u32 event, u32, u32, u32) {
  if (event != suspend_event::kResumeLateBusy) return 0;
  note("0x100002");
  return resumeBusyRounds-- > 0 ? static_cast<u32>(-1) : 0;
}

TEST_F(PowerTest, BusyAtTheResumesLastPhaseHoldsItRoundByRound) {
  ASSERT_EQ(sceKernelRegisterSysEventHandler(handlerRecord(0x00ffff00, platform::codeAddressOf<&busyLate>())), 0);
  resumeBusyRounds = 2;
  spawn("game", 20, [] {
    for (;;) {
      sceKernelDelayThread(15'000);
      note("game");
    }
    return 0;
  });
  power().userSuspend();
  scheduler().runFor(200'000);
  transcript().clear();
  power().pressPowerSwitch();
  scheduler().runFor(kWakeUpUs + 20'000);
  EXPECT_FALSE(power().suspending());
  EXPECT_THAT(transcript(),
              ElementsAre("250000 0x100002", "250000 game", "260000 0x100002", "265000 game", "270000 0x100002"));
}

}  // namespace
}  // namespace model::testing
