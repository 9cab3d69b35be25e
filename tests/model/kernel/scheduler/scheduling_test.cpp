// Which thread runs when: priorities, preemption inside kernel calls, the
// virtual clock, suspended threads, and the same interleaving every time.
#include <gmock/gmock.h>

#include "model/kernel/scheduler_errors.h"
#include "tests/model/kernel/scheduler/scheduler_fixture.h"

namespace model::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(SchedulerTest, HigherPriorityRunsFirstAndEqualsInStartOrder) {
  // A lower number is a higher priority. The start order mixes the levels, so b10 before d10 and
  // a20 before c20 can only come from start order among equals.
  for (const auto& [name, priority] : std::vector<std::pair<std::string, s32>>{
           {"a20", 20}, {"b10", 10}, {"c20", 20}, {"d10", 10}, {"e1", 1}}) {
    spawn(name, priority, [this] { note("ran"); return 0; });
  }
  scheduler().runFor(0);
  EXPECT_THAT(log_, ElementsAre("0 e1 ran", "0 b10 ran", "0 d10 ran", "0 a20 ran", "0 c20 ran"));
}

// A kernel call that readies a thread of strictly higher priority hands it the
// CPU before the call returns; an equal or lower priority waits its turn.
TEST_F(SchedulerTest, ReadyingAHigherPriorityThreadSwitchesAtOnce) {
  // Pairs the call that blocks the waiter with the one that readies it, so that one loop can drive
  // every case.
  struct Case {
    const char* how;
    std::function<void(SceUID waiter, SceUID sema)> wake;  // called by the waker
    std::function<void(SceUID sema)> waitFor;              // called by the waiter
    bool suspendFirst;                                     // the waiter never ran
  };
  const std::vector<Case> cases = {
      {"semaphore signal", [](SceUID, SceUID s) { sceKernelSignalSema(s, 1); },
       [](SceUID s) { sceKernelWaitSema(s, 1, nullptr); }, false},
      {"wake-up", [](SceUID w, SceUID) { sceKernelWakeupThread(w); },
       [](SceUID) { sceKernelSleepThread(); }, false},
      {"resume", [](SceUID w, SceUID) { sceKernelResumeThread(w); }, [](SceUID) {}, true},
  };
  for (const Case& c : cases) {
    // The waker runs at 30: a waiter at 10 takes the CPU from it, while one at 30 only ties and
    // must wait until the waker ends.
    for (const s32 waiterPriority : {10, 30}) {
      SCOPED_TRACE(std::string(c.how) + ", waiter priority " + std::to_string(waiterPriority));
      log_.clear();
      const SceUID sema = sceKernelCreateSema("s", 0, 0, 1, nullptr);
      // Both bodies capture this round's locals by reference, so both must end before the round
      // does; the runFor(10) below gives them the time.
      const SceUID waiter = spawn("waiter", waiterPriority, [&] {
        c.waitFor(sema);
        note("woke");
        return 0;
      });
      // The resume case has an empty waitFor, so the suspension alone keeps the waiter from
      // running.
      if (c.suspendFirst) sceKernelSuspendThread(waiter);
      scheduler().runFor(0);  // the waiter blocks, or stays out
      // The console is shared by all rounds and each one moves the clock by 10, so the expected
      // times are built from the round's own start.
      const u64 start = scheduler().now();
      spawn("waker", 30, [&] {
        note("before");
        c.wake(waiter, sema);
        note("after");
        return 0;
      });
      scheduler().runFor(10);
      const std::string t = std::to_string(start) + " ";
      if (waiterPriority < 30) {
        EXPECT_THAT(log_, ElementsAre(t + "waker before", t + "waiter woke", t + "waker after"));
      } else {
        EXPECT_THAT(log_, ElementsAre(t + "waker before", t + "waker after", t + "waiter woke"));
      }
      sceKernelDeleteSema(sema);
    }
  }
}

TEST_F(SchedulerTest, StartingOrRaisingAThreadAboveTheCallerSwitchesAtOnce) {
  spawn("parent", 30, [this] {
    // Created but left dormant, so that the start call made by the parent is what brings about the
    // switch.
    const SceUID child = scheduler().createThread("child", 10, 0, [this] {
      note("child");
      return 0;
    });
    note("before start");
    // The child's 10 beats the parent's 30, so the child runs to its end before this call returns.
    sceKernelStartThread(child, 0, nullptr);
    note("after start");
    const SceUID low = scheduler().createThread("low", 40, 0, [this] {
      note("low");
      return 0;
    });
    sceKernelStartThread(low, 0, nullptr);
    note("low started");
    // At 40 the thread was ready but stayed behind the parent. Raised to 20 it passes the parent's
    // 30 and runs inside this call.
    sceKernelChangeThreadPriority(low, 20);
    note("low raised");
    return 0;
  });
  scheduler().runFor(0);
  EXPECT_THAT(log_, ElementsAre("0 parent before start", "0 child child", "0 parent after start",
                                "0 parent low started", "0 low low", "0 parent low raised"));
}

TEST_F(SchedulerTest, DelaysWakeInTimeOrderAndOnlyThenMoveTheClock) {
  // A delay shorter than the kernel's shortest sleep (0 too) lasts that long.
  for (const auto& [name, delay] : std::vector<std::pair<std::string, u32>>{
           {"late", 600}, {"early", 250}, {"middle", 400}, {"tie", 400}, {"one", 1}, {"zero", 0}}) {
    // The delay is copied because the body first runs in runFor, when the loop's variables are
    // gone.
    spawn(name, 20, [this, d = delay] {
      sceKernelDelayThread(d);
      note("woke");
      return 0;
    });
  }
  // The expected times of 200 rest on this constant, so changing it stops the build here. Delays
  // of 1 and 0 both end at 200, in start order.
  static_assert(model::kShortestDelayMicroseconds == 200);
  scheduler().runFor(400);  // events at the target itself run
  EXPECT_THAT(log_, ElementsAre("200 one woke", "200 zero woke", "250 early woke", "400 middle woke",
                                "400 tie woke"));
  EXPECT_EQ(scheduler().now(), 400u);
  scheduler().runFor(1000);
  EXPECT_EQ(log_.back(), "600 late woke");
  // The last event was at 600, but the clock still goes the full 1000 on from 400.
  EXPECT_EQ(scheduler().now(), 1400u);
}

TEST_F(SchedulerTest, ASuspendedThreadIsLeftOutUntilResumed) {
  int ticks = 0;
  const SceUID worker = spawn("worker", 20, [&] {
    for (;;) {
      sceKernelDelayThread(200);
      ++ticks;
    }
    return 0;
  });
  scheduler().runFor(500);
  // The worker woke at 200 and 400; its next delay ends at 600.
  EXPECT_EQ(ticks, 2);

  auto statusOf = [&] {
    platform::ThreadStatus status{};
    // The caller must fill in the size first, as the kernel refuses a record whose size is 0.
    status.size = sizeof status;
    EXPECT_EQ(sceKernelReferThreadStatus(worker, &status), 0);
    return status.status;
  };
  EXPECT_EQ(statusOf(), platform::kThreadWaiting);
  EXPECT_EQ(sceKernelSuspendThread(worker), 0);
  EXPECT_EQ(sceKernelSuspendThread(worker), error::kAlreadySuspended);
  EXPECT_EQ(statusOf(), platform::kThreadWaiting | platform::kThreadSuspended);
  scheduler().runFor(1000);  // its delay ends, yet it does not run
  EXPECT_EQ(ticks, 2);
  // The delay ended at 600, which cleared the waiting bit and left only the suspension.
  EXPECT_EQ(statusOf(), platform::kThreadSuspended);

  EXPECT_EQ(sceKernelResumeThread(worker), 0);
  EXPECT_EQ(sceKernelResumeThread(worker), error::kNotSuspended);
  EXPECT_EQ(statusOf(), platform::kThreadReady);
  scheduler().runFor(0);
  // Resuming only made the worker ready. The third tick comes in this run, without the clock
  // having to move.
  EXPECT_EQ(ticks, 3);
}

// A scenario with every kind of hand-over, run on two fresh consoles.
std::pair<std::vector<std::string>, std::vector<SwitchRecord>> runScenario() {
  Console console(quietConfig());
  Scheduler& s = console.scheduler();
  for (const ThreadSnapshot& t : s.threads()) sceKernelTerminateDeleteThread(t.id);
  // Switched on after the boot threads are gone and before any thread starts, so that the record
  // covers the whole scenario.
  s.recordSwitches(true);
  std::vector<std::string> log;
  auto note = [&](const std::string& what) {
    log.push_back(std::to_string(s.now()) + " " + s.thread(sceKernelGetThreadId())->name + " " + what);
  };
  const SceUID sema = sceKernelCreateSema("hand", 0, 0, 1, nullptr);
  SceUID sleeper = 0;
  // At 15 the sleeper outranks the producer, so each wake-up that ends its sleep takes the CPU
  // from the producer at once.
  sleeper = s.createThread("sleeper", 15, 0, [&] {
    for (int i = 0; i < 3; ++i) {
      sceKernelSleepThread();
      note("woken");
    }
    return 0;
  });
  s.startThread(sleeper);
  const SceUID producer = s.createThread("producer", 20, 0, [&] {
    for (int i = 0; i < 4; ++i) {
      // 70 is below the shortest delay of 200, so the signals come at 200, 400, 600 and 800.
      sceKernelDelayThread(70);
      sceKernelSignalSema(sema, 1);
      note("signalled");
      // The sleeper ends after three wake-ups, so the fourth finds it dormant and its error is
      // ignored.
      sceKernelWakeupThread(sleeper);
    }
    return 0;
  });
  for (const char* name : {"consumer1", "consumer2"}) {
    const SceUID consumer = s.createThread(name, 20, 0, [&] {
      for (int i = 0; i < 2; ++i) {
        // Set again on each pass, because the wait overwrites it with the time left.
        SceUInt timeout = 100;
        const s32 r = sceKernelWaitSema(sema, 1, &timeout);
        note(r == 0 ? "got it, " + std::to_string(timeout) + " left" : "timed out");
      }
      return 0;
    });
    s.startThread(consumer);
  }
  s.startThread(producer);
  s.runFor(1000);
  return {log, s.switches()};
}

TEST(SchedulerDeterminism, TheSameScenarioGivesTheSameInterleaving) {
  const auto first = runScenario();
  const auto second = runScenario();
  // Two empty runs would also compare equal. A full run logs 11 lines: 4 from the producer, 3 from
  // the sleeper and 2 from each consumer.
  EXPECT_GT(first.first.size(), 8u);
  EXPECT_GT(first.second.size(), 8u);
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, second.second);
}

}  // namespace
}  // namespace model::testing
