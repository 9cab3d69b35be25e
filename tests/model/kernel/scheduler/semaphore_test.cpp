// Semaphores: counts up to the maximum, the order waiters get the count in,
// time-outs and deletion.
#include <gmock/gmock.h>

#include "model/kernel/scheduler_errors.h"
#include "tests/model/kernel/scheduler/scheduler_fixture.h"

namespace model::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(SchedulerTest, WaitersGetTheCountByPriorityThenInArrivalOrder) {
  const SceUID sema = sceKernelCreateSema("hand", 0, 0, 1, nullptr);
  // They begin to wait in this order, 10 us apart.
  u32 arrival = model::kShortestDelayMicroseconds;
  for (const auto& [name, priority] : std::vector<std::pair<std::string, s32>>{
           {"first20", 20}, {"second10", 10}, {"third20", 20}, {"fourth10", 10}}) {
    // The delays become 210, 220, 230 and 240. Staying above the shortest delay keeps them
    // distinct, since 10 to 40 would all be stretched to 200, and all four are in line before the
    // first signal at 300.
    arrival += 10;
    spawn(name, priority, [this, sema, arrival] {
      sceKernelDelayThread(arrival);
      EXPECT_EQ(sceKernelWaitSema(sema, 1, nullptr), 0);
      note("got it");
      return 0;
    });
  }
  spawn("signaller", 40, [this, sema] {
    // One count at a time, at 300, 600, 900 and 1200, so each signal serves one waiter and the log
    // shows whose turn it was.
    for (int i = 0; i < 4; ++i) {
      sceKernelDelayThread(300);
      EXPECT_EQ(sceKernelSignalSema(sema, 1), 0);
    }
    return 0;
  });
  scheduler().runFor(1300);
  EXPECT_THAT(log_, ElementsAre("300 second10 got it", "600 fourth10 got it", "900 first20 got it",
                                "1200 third20 got it"));
  EXPECT_EQ(scheduler().semaphoreCount(sema), 0);
}

TEST_F(SchedulerTest, TheCountStaysWithinItsMaximum) {
  const SceUID sema = sceKernelCreateSema("max1", 0, 1, 1, nullptr);
  ASSERT_GT(sema, 0);
  // The count already stands at its maximum of 1; the refused signal leaves it unchanged.
  EXPECT_EQ(sceKernelSignalSema(sema, 1), error::kSemaphoreOverflow);
  EXPECT_EQ(scheduler().semaphoreCount(sema), 1);
  // A maximum of 1 can never supply 2, so the call fails at once instead of waiting.
  EXPECT_EQ(sceKernelWaitSema(sema, 2, nullptr), error::kIllegalCount);
  EXPECT_EQ(sceKernelWaitSema(sema, 1, nullptr), 0);  // available: the test's thread may take it
  // A time-out of 0 makes the wait a poll. The count is 0 by now, and a null time-out would block
  // the test's own thread, which is fatal.
  SceUInt poll = 0;
  EXPECT_EQ(sceKernelWaitSema(sema, 1, &poll), error::kWaitTimeout);
  EXPECT_EQ(sceKernelSignalSema(sema, -1), error::kIllegalCount);
  EXPECT_EQ(sceKernelCreateSema("bad", 0, 2, 1, nullptr), error::kIllegalCount);
  EXPECT_EQ(sceKernelCreateSema("bad", 0, 0, 0, nullptr), error::kIllegalCount);
  EXPECT_EQ(sceKernelSignalSema(sema + 2, 1), error::kUnknownSemaphore);
}

TEST_F(SchedulerTest, ATimeOutEndsTheWaitAndTheKernelWritesBackTheTimeLeft) {
  const SceUID sema = sceKernelCreateSema("t", 0, 0, 1, nullptr);
  spawn("patient", 20, [this, sema] {
    SceUInt timeout = 1000;
    const s32 r = sceKernelWaitSema(sema, 1, &timeout);
    note("result " + std::to_string(r) + " left " + std::to_string(timeout));
    return 0;
  });
  spawn("impatient", 20, [this, sema] {
    // This wait ends at 200, before the signal at 300, so the count goes to the patient thread,
    // which has 1000 - 300 = 700 left.
    SceUInt timeout = 200;
    const s32 r = sceKernelWaitSema(sema, 1, &timeout);
    note(r == error::kWaitTimeout ? "timed out, left " + std::to_string(timeout) : "got it");
    return 0;
  });
  spawn("signaller", 30, [sema] {
    sceKernelDelayThread(300);
    sceKernelSignalSema(sema, 1);
    return 0;
  });
  scheduler().runFor(2000);
  EXPECT_THAT(log_, ElementsAre("200 impatient timed out, left 0", "300 patient result 0 left 700"));
}

TEST_F(SchedulerTest, DeletingASemaphoreReleasesItsWaiters) {
  const SceUID sema = sceKernelCreateSema("doomed", 0, 0, 1, nullptr);
  for (const char* name : {"w1", "w2"}) {
    spawn(name, 20, [this, sema] {
      // The comparison prints as 1 when the wait returned kWaitDeleted and as 0 for any other
      // result.
      note("result " + std::to_string(sceKernelWaitSema(sema, 1, nullptr) == error::kWaitDeleted));
      return 0;
    });
  }
  scheduler().runFor(0);
  // An empty log shows that both threads are still inside their waits when the semaphore is
  // deleted.
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(sceKernelDeleteSema(sema), 0);
  scheduler().runFor(0);
  EXPECT_THAT(log_, ElementsAre("0 w1 result 1", "0 w2 result 1"));
  EXPECT_EQ(sceKernelDeleteSema(sema), error::kUnknownSemaphore);
}

TEST_F(SchedulerTest, SemaphoresAreListedById) {
  const SceUID a = sceKernelCreateSema("a", 0, 0, 1, nullptr);
  const SceUID b = sceKernelCreateSema("b", 0, 0, 1, nullptr);
  SceUID ids[4] = {};
  // Starts at -1 so that the kernel must have written the 2. The list is exact because no
  // semaphore exists besides the two made here.
  s32 count = -1;
  EXPECT_EQ(sceKernelGetThreadmanIdList(kIdListSemaphores, ids, 4, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ids[0], a);
  EXPECT_EQ(ids[1], b);
  EXPECT_EQ(scheduler().findSemaphore("b"), b);
}

using SchedulerDeathTest = SchedulerTest;

TEST_F(SchedulerDeathTest, AWaitThatWouldBlockTheTestsThreadFailsNamingTheCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SceUID sema = sceKernelCreateSema("empty", 0, 0, 1, nullptr);
  // The scheduler can switch away only from simulated threads. A call that would put the test's
  // own thread to sleep ends the process instead.
  EXPECT_DEATH(sceKernelWaitSema(sema, 1, nullptr), "sceKernelWaitSema would block the test");
  EXPECT_DEATH(sceKernelDelayThread(10), "sceKernelDelayThread would block the test");
  EXPECT_DEATH(sceKernelSleepThread(), "sceKernelSleepThread would block the test");
}

}  // namespace
}  // namespace model::testing
