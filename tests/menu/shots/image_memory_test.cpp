/*
 * Asks the image allocator for blocks on a simulated console and checks in the console's own
 * records where each came from. The order under test is the extra partition, the kernel partition,
 * then the volatile memory, whose lock is tried while a game runs. The id ties the steps together:
 * zero or more names a partition block, a negative one beside a non-null pointer means the
 * volatile memory, and freeShotBlock takes it to give either back.
 */
#include <gtest/gtest.h>

#include "menu/shots/image_memory.h"
#include "model/memory/memory_layout.h"
#include "model/kernel/partitions.h"
#include "platform/address.h"
#include "tests/menu/shots/shots_fixture.h"

namespace shots_test {
namespace {

using namespace velmora;

model::ConsoleConfig withModel(s32 modelNumber, s32 applicationType = 0x200) {
  model::ConsoleConfig config;
  config.modelNumber = modelNumber;
  config.applicationType = applicationType;
  return config;
}

class ImageMemory : public ShotsTest {
 protected:
  explicit ImageMemory(model::ConsoleConfig config = {}) : ShotsTest(std::move(config)) {}

  // The partition of the block behind an allocation, checked to hold `size`
  // bytes from the 64-byte aligned address on.
  SceUID partitionOf(void* address, SceUID id, u32 size) {
    // A missing block returns -1, which is neither partition, so the caller's comparison fails
    // too. ASSERT macros cannot be used here because the function returns a value.
    const auto block = console.partitions().block(id);
    EXPECT_TRUE(block.has_value());
    if (!block) return -1;
    EXPECT_EQ(block->name, "shot_blk");
    const ConsoleAddress at = platform::pointerToAddress(address);
    EXPECT_EQ(at % kShotBlockAlignment, 0u);
    EXPECT_GE(at, block->address);
    // The aligned address may lie some bytes into the block, and that offset counts against its
    // size. The 64-bit sum cannot wrap.
    EXPECT_LE(static_cast<u64>(at - block->address) + size, block->size);
    return block->partition;
  }
};

TEST_F(ImageMemory, ComesFromPartition8ThenPartition1) {
  // Sizes around the 64-byte alignment, then a thumbnail (240 x 136 x 2 = 65280) and a whole
  // screenshot file (54 + 480 x 272 x 3 = 391734).
  for (u32 size : {1u, 63u, 64u, 65u, 65280u, 391734u}) {
    SceUID id = -1;
    void* block = allocShotBlock(size, &id);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_GE(id, 0);
    EXPECT_EQ(partitionOf(block, id, size), model::kPartitionExtra) << size;
    freeShotBlock(id);
    EXPECT_FALSE(console.partitions().block(id).has_value());
  }
  console.partitions().exhaust(model::kPartitionExtra);
  SceUID id = -1;
  void* block = allocShotBlock(391734, &id);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(partitionOf(block, id, 391734), model::kPartitionKernel);
  freeShotBlock(id);
  // As long as a partition can serve the request, the volatile memory's lock is not even tried.
  EXPECT_EQ(console.partitions().volatileTryLocks(), 0u);
}

class FirstModel : public ImageMemory {
 protected:
  FirstModel() : ImageMemory(withModel(0)) {}
};

// Nothing is exhausted first: with model number 0 the kernel partition is already the first to
// serve.
TEST_F(FirstModel, TakesPartition1) {
  SceUID id = -1;
  void* block = allocShotBlock(65280, &id);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(partitionOf(block, id, 65280), model::kPartitionKernel);
  freeShotBlock(id);
}

TEST_F(ImageMemory, FallsBackToTheVolatileMemoryOnceWhileAGameRuns) {
  exhaustPartitions();
  SceUID id = -1;
  void* block = allocShotBlock(391734, &id);
  ASSERT_NE(block, nullptr);
  EXPECT_LT(id, 0);
  EXPECT_EQ(platform::pointerToAddress(block), model::layout::kVolatileMemory);
  EXPECT_EQ(console.partitions().volatileHolder(), model::VolatileHolder::Module);

  // The lock is only tried: a second image while the first holds it gets none.
  SceUID second = -1;
  EXPECT_EQ(allocShotBlock(65280, &second), nullptr);
  EXPECT_EQ(console.partitions().volatileHolder(), model::VolatileHolder::Module);

  freeShotBlock(id);
  EXPECT_EQ(console.partitions().volatileHolder(), model::VolatileHolder::None);
  // The failed second request must not have unlocked what it did not lock; such an unlock would
  // release the first image's memory or be counted here.
  EXPECT_EQ(console.partitions().volatileUnlocksRefused(), 0u);
}

TEST_F(ImageMemory, DoesNotTakeTheVolatileMemoryFromTheGame) {
  exhaustPartitions();
  console.partitions().lockVolatileForGame();
  SceUID id = -1;
  EXPECT_EQ(allocShotBlock(65280, &id), nullptr);
  EXPECT_EQ(console.partitions().volatileHolder(), model::VolatileHolder::Game);
  EXPECT_EQ(console.partitions().volatileUnlocksRefused(), 0u);
  console.partitions().unlockVolatileForGame();
}

TEST_F(ImageMemory, GivesTheVolatileMemoryBackWhenTheImageDoesNotFit) {
  exhaustPartitions();
  SceUID id = -1;
  // One byte too many is noticed with the lock in reach, so the lock has to be free afterwards;
  // the exact size then succeeds.
  EXPECT_EQ(allocShotBlock(model::layout::kVolatileMemorySize + 1, &id), nullptr);
  EXPECT_EQ(console.partitions().volatileHolder(), model::VolatileHolder::None);
  EXPECT_NE(allocShotBlock(model::layout::kVolatileMemorySize, &id), nullptr);
  freeShotBlock(id);
}

TEST_F(ImageMemory, RefusesSizesNoBlockCanHold) {
  exhaustPartitions();
  const usize blocksBefore = console.partitions().blocks().size();
  // Adding the 63 alignment bytes to 0xFFFFFFC1 wraps to 0 in 32 bits, and to 0xFFFFFFFF gives 62,
  // so an unchecked sum would ask for a tiny block.
  for (u32 size : {0u, 0xFFFFFFC1u, 0xFFFFFFFFu}) {
    SceUID id = -1;
    EXPECT_EQ(allocShotBlock(size, &id), nullptr) << size;
  }
  EXPECT_EQ(console.partitions().blocks().size(), blocksBefore);
  EXPECT_EQ(console.partitions().volatileHolder(), model::VolatileHolder::None);
}

class NoGame : public ImageMemory {
 protected:
  NoGame() : ImageMemory(withModel(1, 0x100)) {}
};

TEST_F(NoGame, LeavesTheVolatileMemoryAlone) {
  exhaustPartitions();
  SceUID id = -1;
  EXPECT_EQ(allocShotBlock(65280, &id), nullptr);
  EXPECT_EQ(console.partitions().volatileTryLocks(), 0u);
}

TEST_F(ImageMemory, AlignsWhatThePartitionGives) {
  // The partition call asks for 63 bytes more, so the aligned block still holds the size.
  SceUID id = -1;
  void* block = allocPartitionBlock(100, "shot_blk", model::kPartitionKernel, 0, &id);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(partitionOf(block, id, 100), model::kPartitionKernel);
  freeShotBlock(id);
  // A refused call leaves the kernel's error in the id.
  EXPECT_EQ(allocPartitionBlock(100, "shot_blk", 5, 0, &id), nullptr);
  // The id still held the freed block's non-negative value, so a negative one was written by the
  // refused call.
  EXPECT_LT(id, 0);
}

}  // namespace
}  // namespace shots_test
