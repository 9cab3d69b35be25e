// Threads from creation to their end: arguments, status records, sleep and
// wake-up counts, ending and being ended, and the console's shutdown.
#include <gmock/gmock.h>

#include <cstring>

#include "model/memory/memory.h"
#include "model/kernel/scheduler_errors.h"
#include "tests/model/kernel/scheduler/module_bodies.h"
#include "tests/model/kernel/scheduler/scheduler_fixture.h"

namespace model::testing {
namespace {

using ::testing::ElementsAre;
namespace module = scheduler_test_module;

// Returns the record even when the call fails, so a caller that expects a failure has to pass
// result and look at the code there.
platform::ThreadStatus statusOf(SceUID thread, s32* result = nullptr) {
  platform::ThreadStatus status{};
  status.size = sizeof status;
  const s32 r = sceKernelReferThreadStatus(thread, &status);
  if (result != nullptr) *result = r;
  return status;
}

TEST_F(SchedulerTest, TheStatusRecordDescribesTheThread) {
  const SceUID sema = sceKernelCreateSema("gate", 0, 0, 1, nullptr);
  // Never started, so the record must show it dormant with the values it was created with.
  const SceUID worker = sceKernelCreateThread("game_worker", &module::sleepNested, 0x20, 0x1000,
                                              platform::kThreadAttrUser | 0xFF, nullptr);
  ASSERT_GT(worker, 0);
  platform::ThreadStatus dormant = statusOf(worker);
  EXPECT_STREQ(dormant.name, "game_worker");
  EXPECT_EQ(dormant.attribute, platform::kThreadAttrUser | 0xFFu);
  EXPECT_EQ(dormant.status, platform::kThreadDormant);
  EXPECT_EQ(dormant.initPriority, 0x20);
  EXPECT_EQ(dormant.stackSize, 0x1000);

  platform::ThreadStatus seenBySelf{};
  spawn("self", 10, [&] {
    // An id of 0 names the calling thread, here and in the priority change below.
    seenBySelf = statusOf(0);
    // Only the current priority moves to 12; initPriority must still read 10 afterwards.
    sceKernelChangeThreadPriority(0, 12);
    // Blocks for good, so that the test can read the wait type and the semaphore's id from
    // outside.
    sceKernelWaitSema(sema, 1, nullptr);
    return 0;
  });
  scheduler().runFor(0);
  EXPECT_EQ(seenBySelf.status, platform::kThreadRunning);
  EXPECT_STREQ(seenBySelf.name, "self");
  const platform::ThreadStatus waiting = statusOf(scheduler().findThread("self"));
  EXPECT_EQ(waiting.status, platform::kThreadWaiting);
  EXPECT_EQ(waiting.waitType, kWaitTypeSemaphore);
  EXPECT_EQ(waiting.waitId, sema);
  EXPECT_EQ(waiting.initPriority, 10);
  EXPECT_EQ(waiting.currentPriority, 12);

  s32 result = 0;
  // The id is valid, but it names a semaphore, so it must not be taken for a thread.
  statusOf(sema, &result);
  EXPECT_EQ(result, error::kUnknownThread);
  // Its size stays 0, which the kernel refuses even for a thread that exists.
  platform::ThreadStatus unsized{};
  EXPECT_EQ(sceKernelReferThreadStatus(worker, &unsized), error::kThreadIllegalArgument);
}

TEST_F(SchedulerTest, TheIdListHoldsWhatFitsAndCountsAll) {
  std::vector<SceUID> made;
  for (int i = 0; i < 5; ++i) {
    made.push_back(scheduler().createThread("t" + std::to_string(i), 20, 0, [] { return 0; }));
  }
  SceUID ids[3] = {-1, -1, -1};
  s32 count = 0;
  EXPECT_EQ(sceKernelGetThreadmanIdList(platform::kIdListThreads, ids, 3, &count), 0);
  // The count is the total, not the 3 ids stored, so a caller can tell that its array was too
  // short. It is exactly 5 because the fixture removed the boot threads.
  EXPECT_EQ(count, 5);
  EXPECT_THAT(ids, ElementsAre(made[0], made[1], made[2]));
  EXPECT_EQ(sceKernelGetThreadmanIdList(9, ids, 3, &count), error::kIllegalIdKind);
}

TEST_F(SchedulerTest, TheArgumentBlockIsCopiedToTheTopOfTheNewStack) {
  char text[] = "ms0:/PSP/SAVESTATE";
  const SceUID thread = sceKernelCreateThread("echo", &module::echoArgument, 20, 0x1000, 0, nullptr);
  ASSERT_EQ(sceKernelStartThread(thread, sizeof text, text), 0);
  // The thread is started but has not run yet, so the copy must have been made by the start call
  // itself. The terminator is left in place.
  std::memset(text, 'x', sizeof text - 1);  // the thread must see the copy, not this
  scheduler().runFor(0);

  void* seen = module::lastArgument();
  ASSERT_TRUE(console_.memory().contains(seen));
  EXPECT_STREQ(static_cast<const char*>(seen), "ms0:/PSP/SAVESTATE");
  const StackArea stack = *scheduler().stackOf(thread);
  const ConsoleAddress address = console_.memory().addressOf(seen);
  EXPECT_GE(address, stack.base);
  EXPECT_EQ(address + 32, stack.base + stack.size);  // 19 bytes, rounded to 16
  // The body returns the argument size it was given, so the exit status of 19 shows that the size
  // arrived unchanged.
  EXPECT_EQ(statusOf(thread).exitStatus, static_cast<s32>(sizeof text));
  EXPECT_EQ(statusOf(thread).status, platform::kThreadDormant);

  // Dormant again: it can start once more, without an argument this time.
  EXPECT_EQ(sceKernelStartThread(thread, 0, nullptr), 0);
  // The first start made the thread ready, and it has not run since, so it is no longer dormant.
  EXPECT_EQ(sceKernelStartThread(thread, 0, nullptr), error::kNotDormant);
  scheduler().runFor(0);
  // The pointer kept from the first run was not null, so a null here also proves that the body ran
  // again.
  EXPECT_EQ(module::lastArgument(), nullptr);
}

TEST_F(SchedulerTest, WakeUpsBeforeASleepAreCountedAndUsedUp) {
  const SceUID sleeper = spawn("sleeper", 20, [this] {
    for (int i = 0; i < 3; ++i) {
      sceKernelSleepThread();
      note("passed");
    }
    return 0;
  });
  // The sleeper has not run yet, so both wake-ups are stored for later sleeps.
  EXPECT_EQ(sceKernelWakeupThread(sleeper), 0);
  EXPECT_EQ(sceKernelWakeupThread(sleeper), 0);
  EXPECT_EQ(statusOf(sleeper).wakeupCount, 2);
  scheduler().runFor(0);
  // The first two sleeps use up the stored wake-ups and return at once; the third finds none left
  // and blocks.
  EXPECT_THAT(log_, ElementsAre("0 sleeper passed", "0 sleeper passed"));
  EXPECT_EQ(statusOf(sleeper).wakeupCount, 0);
  EXPECT_EQ(statusOf(sleeper).waitType, kWaitTypeSleep);
  // Ends the third sleep directly, after which the body returns and the thread turns dormant.
  EXPECT_EQ(sceKernelWakeupThread(sleeper), 0);
  scheduler().runFor(0);
  EXPECT_EQ(log_.size(), 3u);
  EXPECT_EQ(statusOf(sleeper).status, platform::kThreadDormant);
  EXPECT_EQ(sceKernelWakeupThread(sleeper), error::kDormant);
}

TEST_F(SchedulerTest, ExitDeleteUnwindsThroughModuleCodeAndRemovesTheThread) {
  // The marks are global and outlive a test, so each user clears them first.
  module::marks() = {};
  const SceUID thread =
      sceKernelCreateThread("leaver", &module::exitDeleteNested, 20, 0x1000, 0, nullptr);
  ASSERT_EQ(sceKernelStartThread(thread, 0, nullptr), 0);
  scheduler().runFor(0);
  EXPECT_EQ(module::marks().reachedBeforeEnd, 1);
  EXPECT_EQ(module::marks().reachedAfterEnd, 0);
  s32 result = 0;
  statusOf(thread, &result);
  EXPECT_EQ(result, error::kUnknownThread);
  // For an unknown name findThread returns an error code in place of an id.
  EXPECT_EQ(scheduler().findThread("leaver"), error::kUnknownThread);
}

TEST_F(SchedulerTest, TerminateDeleteEndsAWaitingThreadAndItsPlaceInLine) {
  module::marks() = {};
  const SceUID sleeper =
      sceKernelCreateThread("sleeper", &module::sleepNested, 20, 0x1000, 0, nullptr);
  sceKernelStartThread(sleeper, 0, nullptr);
  const SceUID sema = sceKernelCreateSema("line", 0, 0, 1, nullptr);
  // Priority 10 puts this thread ahead of \"behind\" in the semaphore's line.
  const SceUID front = spawn("front", 10, [sema] { return sceKernelWaitSema(sema, 1, nullptr); });
  spawn("behind", 20, [this, sema] {
    sceKernelWaitSema(sema, 1, nullptr);
    note("got it");
    return 0;
  });
  scheduler().runFor(0);

  // Started only after the earlier threads have blocked, so that it ends them in the middle of
  // their waits.
  spawn("killer", 30, [this, sleeper, front] {
    EXPECT_EQ(sceKernelTerminateDeleteThread(sleeper), 0);
    EXPECT_EQ(sceKernelTerminateDeleteThread(front), 0);
    // A thread cannot end itself with this call; exitDeleteNested shows the call that does.
    EXPECT_EQ(sceKernelTerminateDeleteThread(sceKernelGetThreadId()), error::kIllegalThread);
    EXPECT_EQ(sceKernelTerminateDeleteThread(sleeper), error::kUnknownThread);
    note("done");
    return 0;
  });
  scheduler().runFor(0);
  EXPECT_EQ(module::marks().reachedBeforeEnd, 1);
  EXPECT_EQ(module::marks().reachedAfterEnd, 0);
  // Only one count is given. Had the ended thread kept its place at the head of the line,
  // \"behind\" would not get it.
  EXPECT_EQ(sceKernelSignalSema(sema, 1), 0);
  scheduler().runFor(0);
  EXPECT_THAT(log_, ElementsAre("0 killer done", "0 behind got it"));
}

// Every kind of blocked, ready or never-run thread is unwound and joined when
// the console goes away (a hang or a leak here fails the whole test binary).
TEST(SchedulerShutdown, EndsEveryThreadWhateverItIsDoing) {
  module::marks() = {};
  {
    // The console lives in an inner scope, so its destructor ends the threads before the marks are
    // checked.
    Console console(quietConfig());
    Scheduler& s = console.scheduler();
    const SceUID sema = sceKernelCreateSema("never", 0, 0, 1, nullptr);
    sceKernelStartThread(sceKernelCreateThread("sleeper", &module::sleepNested, 20, 0x1000, 0, nullptr),
                         0, nullptr);
    s.startThread(s.createThread("waiter", 20, 0, [sema] { return sceKernelWaitSema(sema, 1, nullptr); }));
    s.startThread(s.createThread("delayer", 20, 0, [] { return sceKernelDelayThread(1'000'000); }));
    const SceUID suspended = s.createThread("suspended", 20, 0, [] { return 0; });
    s.startThread(suspended);
    // Started but suspended before its first turn, so its body is never entered.
    sceKernelSuspendThread(suspended);
    // Left dormant, so the shutdown also meets a thread that was never made ready.
    s.createThread("never started", 20, 0, [] { return 0; });
    // Lets the sleeper, the waiter and the delayer reach their blocking calls.
    s.runFor(10);
    // Started after the last run, so it is ready when the console goes away but has had no turn.
    s.startThread(s.createThread("never ran", 20, 0, [] { return 0; }));
  }
  EXPECT_EQ(module::marks().reachedAfterEnd, 0);
}

}  // namespace
}  // namespace model::testing
