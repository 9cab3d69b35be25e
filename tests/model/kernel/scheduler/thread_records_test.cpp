// Threads and semaphores are records in kernel memory: an id names its
// record's address and checks itself, what a call changes is in the record,
// and a full table is refused as the console refuses a full heap.
#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "model/kernel/scheduler_errors.h"
#include "model/kernel/scheduler_records.h"
#include "model/memory/memory.h"
#include "tests/model/kernel/scheduler/scheduler_fixture.h"

namespace model::testing {
namespace {

TEST_F(SchedulerTest, TheRootRecordNamesTheTablesWithItsMagicAndLayout) {
  Memory& memory = console_.memory();
  EXPECT_EQ(memory.read32(kThreadManRoot + offsetof(ThreadManRootRecord, magic)), kThreadManMagic);
  EXPECT_EQ(memory.read32(kThreadManRoot + offsetof(ThreadManRootRecord, version)), kThreadManLayoutVersion);
  // The thread table begins directly behind the root record. The fields are read at their
  // simulated addresses, so moving one without care for this layout shows here.
  EXPECT_EQ(memory.read32(kThreadManRoot + offsetof(ThreadManRootRecord, threads)),
            kThreadManRoot + sizeof(ThreadManRootRecord));
}

TEST_F(SchedulerTest, AThreadIsItsRecordInKernelMemoryNamedByItsId) {
  // The body sleeps once. The first wake-up below ends that sleep, the second is stored, and
  // without another run the thread stays ready with a wakeupCount of 1.
  const SceUID id = spawn("recorded", 20, [] { return sceKernelSleepThread(); });
  scheduler().runFor(0);
  ASSERT_EQ(sceKernelChangeThreadPriority(id, 22), 0);
  ASSERT_EQ(sceKernelWakeupThread(id), 0);  // it sleeps: the wake-up ends the sleep
  ASSERT_EQ(sceKernelWakeupThread(id), 0);  // not sleeping now: counted
  const ConsoleAddress at = recordOf(id);
  ThreadRecord record;
  // Copies the raw record out of simulated memory, so the checks do not depend on the scheduler's
  // own accessors.
  std::memcpy(&record, console_.memory().bytes(at, sizeof record), sizeof record);
  EXPECT_EQ(record.type, kThreadRecordType);
  EXPECT_EQ(record.id, id);
  EXPECT_STREQ(record.name, "recorded");
  EXPECT_EQ(record.priority, 22);
  EXPECT_EQ(record.wakeupCount, 1);
  EXPECT_EQ(record.state, RunState::kReady);
}

TEST_F(SchedulerTest, AnIdOfADeletedThreadNamesNothingOnceItsSlotIsTakenAgain) {
  const SceUID first = scheduler().createThread("first", 20, 0, [] { return 0; });
  ASSERT_EQ(sceKernelTerminateDeleteThread(first), 0);
  const SceUID second = scheduler().createThread("second", 20, 0, [] { return 0; });
  EXPECT_EQ(recordOf(second), recordOf(first)) << "the slot is taken again";
  EXPECT_NE(second, first);
  // The address in the old id now holds a live record, so only the id's own check can tell the two
  // threads apart. Without it this call would start \"second\".
  EXPECT_EQ(sceKernelStartThread(first, 0, nullptr), error::kUnknownThread);
  EXPECT_EQ(sceKernelStartThread(second, 0, nullptr), 0);

  const SceUID sema = sceKernelCreateSema("s", 0, 0, 1, nullptr);
  ASSERT_EQ(sceKernelDeleteSema(sema), 0);
  const SceUID again = sceKernelCreateSema("s", 0, 0, 1, nullptr);
  EXPECT_NE(again, sema);
  EXPECT_EQ(sceKernelSignalSema(sema, 1), error::kUnknownSemaphore);
  EXPECT_EQ(sceKernelSignalSema(again, 1), 0);
}

TEST_F(SchedulerTest, AFullTableOfRecordsRefusesTheNext) {
  // Counts the threads already there, so the loop fills exactly the slots that remain.
  const usize present = scheduler().threads().size();
  for (usize i = present; i < kThreadCapacity; ++i) {
    // The smallest stacks keep memory use low, so that the limit met is the table's.
    ASSERT_GT(scheduler().createThread("t" + std::to_string(i), 20, 0, [] { return 0; }, kMinimumStackSize), 0);
  }
  EXPECT_EQ(scheduler().createThread("one too many", 20, 0, [] { return 0; }, kMinimumStackSize),
            error::kThreadNoMemory);
  // Semaphores have a capacity of their own: all of it is still free although the thread table is
  // full.
  for (u32 i = 0; i < kSemaphoreCapacity; ++i) ASSERT_GT(sceKernelCreateSema("s", 0, 0, 1, nullptr), 0);
  EXPECT_EQ(sceKernelCreateSema("one too many", 0, 0, 1, nullptr), error::kThreadNoMemory);
}

}  // namespace
}  // namespace model::testing
