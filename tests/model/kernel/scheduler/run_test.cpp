// Runs from the test's thread: how far they go, when runUntil gives up, and the
// report of a deadlock.
#include <gmock/gmock.h>

#include "model/kernel/scheduler_errors.h"
#include "tests/model/kernel/scheduler/scheduler_fixture.h"

namespace model::testing {
namespace {

using ::testing::HasSubstr;

TEST_F(SchedulerTest, RunUntilStopsAtTheFirstSwitchWhereTheConditionHolds) {
  int passes = 0;
  spawn("counter", 20, [&] {
    for (;;) {
      ++passes;
      sceKernelDelayThread(1000);
    }
    return 0;
  });
  // The body counts 1 at time 0, 2 at 1000 and 3 at 2000, so the run ends at 2000, long before its
  // deadline.
  EXPECT_TRUE(scheduler().runUntil([&] { return passes == 3; }, 1'000'000));
  EXPECT_EQ(scheduler().now(), 2000u);
  EXPECT_TRUE(scheduler().runUntil([] { return true; }, 0));  // tested before anything runs
  EXPECT_EQ(passes, 3);
}

TEST_F(SchedulerTest, RunUntilGivesUpAtItsDeadlineWithTheClockThere) {
  spawn("ticker", 20, [] {
    for (;;) sceKernelDelayThread(300);
    return 0;
  });
  // The ticker wakes at 300, 600 and 900. Its next wake-up, at 1200, is past the deadline, so the
  // clock goes on to 1000 instead of staying at 900.
  EXPECT_FALSE(scheduler().runUntil([] { return false; }, 1000));
  EXPECT_EQ(scheduler().now(), 1000u);
  EXPECT_THAT(scheduler().describeThreads(), HasSubstr("\"ticker\""));
}

TEST_F(SchedulerTest, AnIdleConsoleLetsTheClockRunToTheTarget) {
  const SceUID sema = sceKernelCreateSema("idle", 0, 0, 1, nullptr);
  spawn("waiter", 20, [sema] { return sceKernelWaitSema(sema, 1, nullptr); });
  // Nobody signals the semaphore, yet runFor accepts this; runUntil reports the same kind of
  // standstill as a deadlock.
  scheduler().runFor(5000);
  EXPECT_EQ(scheduler().now(), 5000u);
  EXPECT_EQ(sceKernelGetThreadId(), error::kIllegalContext);  // the test's thread is none
}

using SchedulerDeathTest = SchedulerTest;

TEST_F(SchedulerDeathTest, ADeadlockFailsTheRunNamingEveryThreadAndItsWait) {
  // A plain fork carries over only the calling thread. This style starts the test binary afresh
  // for each death check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SceUID forks = sceKernelCreateSema("forks", 0, 0, 1, nullptr);
  const SceUID knives = sceKernelCreateSema("knives", 0, 0, 1, nullptr);
  // Each thread waits for the count that the other gives only after its own wait, and both counts
  // start at 0.
  spawn("alice", 20, [forks, knives] {
    sceKernelWaitSema(forks, 1, nullptr);
    return sceKernelSignalSema(knives, 1);
  });
  spawn("bob", 21, [forks, knives] {
    sceKernelWaitSema(knives, 1, nullptr);
    return sceKernelSignalSema(forks, 1);
  });
  // Each check runs this in its own child process, so the parent's threads stay unrun.
  auto run = [&] { scheduler().runUntil([] { return false; }, 1'000'000); };
  EXPECT_DEATH(run(), "deadlock");
  EXPECT_DEATH(run(), "\"alice\" id 0x[0-9a-f]+ priority 20: waiting, on semaphore \"forks\"");
  EXPECT_DEATH(run(), "\"bob\" id 0x[0-9a-f]+ priority 21: waiting, on semaphore \"knives\"");
}

TEST_F(SchedulerDeathTest, ARunFromASimulatedThreadFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  spawn("nested", 20, [this] {
    scheduler().runFor(10);
    return 0;
  });
  EXPECT_DEATH(scheduler().runFor(0), "a run was started from the simulated thread \"nested\"");
}

}  // namespace
}  // namespace model::testing
