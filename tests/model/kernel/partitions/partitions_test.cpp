// Memory partitions and the volatile memory as the menu's image blocks use them.
#include <gtest/gtest.h>

#include "model/config.h"
#include "model/console.h"
#include "model/kernel/kernel_errors.h"
#include "model/memory/memory.h"
#include "model/memory/memory_layout.h"
#include "model/kernel/partitions.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace {

namespace error = model::error;
namespace layout = model::layout;

// The model number decides which partitions exist: with 0 the upper ones are missing, with 1 they
// are there.
model::ConsoleConfig configFor(s32 modelNumber) {
  model::ConsoleConfig config;
  config.modelNumber = modelNumber;
  return config;
}

// Each test gets a fresh console of model 1, so blocks and locks do not carry over from one test
// to the next. The sceKernel calls take no console argument, yet they act on this one, which is
// why their effects can be read back through partitions().
class Partitions : public ::testing::Test {
 protected:
  model::Console console{configFor(1)};
  model::Partitions& partitions() { return console.partitions(); }
  // Turns the host pointer that the kernel call returns into a console address, which can be
  // compared with the layout constants.
  ConsoleAddress addressOf(SceUID block) {
    return console.memory().addressOf(sceKernelGetBlockHeadAddr(block));
  }
};

TEST_F(Partitions, LowAndHighPlacementFillFromEitherEnd) {
  const SceUID low1 = sceKernelAllocPartitionMemory(1, "shot_blk", platform::kPlaceLow, 391734 + 63, nullptr);
  const SceUID low2 = sceKernelAllocPartitionMemory(1, "PVD", platform::kPlaceLow, 2048, nullptr);
  const SceUID high = sceKernelAllocPartitionMemory(1, "top", platform::kPlaceHigh, 100, nullptr);
  ASSERT_GT(low1, 0);
  ASSERT_GT(low2, 0);
  ASSERT_GT(high, 0);
  EXPECT_EQ(addressOf(low1), layout::kKernelPartition);
  // The request is for 391797 bytes, a little over 1530 steps, so it takes 1531 steps or 391936
  // bytes. The next low block starts right after them.
  const u32 low1Size = (391734 + 63 + 255) / 256 * 256;  // in steps of 256 bytes
  EXPECT_EQ(addressOf(low2), layout::kKernelPartition + low1Size);
  // The 100 bytes asked for take a full step of 256, so the block starts 256 below the partition's
  // end.
  EXPECT_EQ(addressOf(high), layout::kKernelPartition + layout::kKernelPartitionSize - 256);
  // 2048 is exactly 8 steps and is not rounded any further.
  EXPECT_EQ(partitions().freeBytes(1), layout::kKernelPartitionSize - low1Size - 2048 - 256);

  const std::vector<model::BlockInfo> blocks = partitions().blocks();
  // The three blocks are listed in an order that is both the order of creation and the order of
  // address, so this test does not tell the two apart.
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].name, "shot_blk");
  EXPECT_EQ(blocks[0].size, low1Size);
  EXPECT_EQ(blocks[1].name, "PVD");
  EXPECT_EQ(blocks[2].id, high);
  EXPECT_EQ(blocks[2].partition, 1);

  // The head address is the block's first byte in simulated memory.
  u8* head = static_cast<u8*>(sceKernelGetBlockHeadAddr(low2));
  head[0] = 0xAB;
  EXPECT_EQ(console.memory().read8(layout::kKernelPartition + low1Size), 0xAB);
  // The host pointer itself is aligned to 64 bytes, which the console address alone would not
  // guarantee: the host memory behind it must be aligned too.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(head) % 64, 0u);
}

TEST_F(Partitions, EachPartitionLiesWhereTheLayoutSays) {
  struct Case {
    SceUID partition;
    ConsoleAddress start;
    u32 size;
  };
  const Case cases[] = {
      {model::kPartitionKernel, layout::kKernelPartition, layout::kKernelPartitionSize},
      {model::kPartitionUser, layout::kUserPartition, layout::kUserPartitionSize},
      {model::kPartitionExtraKernel2, layout::kExtraKernel2Partition, layout::kExtraKernel2PartitionSize},
      {model::kPartitionExtra, layout::kExtraPartition, layout::kExtraPartitionSize},
      {model::kPartitionExtraVshell, layout::kExtraVshellPartition, layout::kExtraVshellPartitionSize},
  };
  for (const Case& c : cases) {
    // A single byte takes a whole granule, so the two blocks leave the partition's size less two
    // granules between them.
    const SceUID low = sceKernelAllocPartitionMemory(c.partition, "low", platform::kPlaceLow, 1, nullptr);
    const SceUID high = sceKernelAllocPartitionMemory(c.partition, "high", platform::kPlaceHigh, 1, nullptr);
    EXPECT_EQ(addressOf(low), c.start) << c.partition;
    EXPECT_EQ(addressOf(high), c.start + c.size - model::kBlockGranularity) << c.partition;
    // The whole partition less the two blocks, and no more.
    EXPECT_EQ(sceKernelAllocPartitionMemory(c.partition, "all", platform::kPlaceLow,
                                            c.size - 2 * model::kBlockGranularity + 1, nullptr),
              error::kNoMemory);
    // The request refused above was one byte larger, which rounds up to one granule too many. It
    // must have taken nothing, or this exact fit would fail as well.
    EXPECT_GT(sceKernelAllocPartitionMemory(c.partition, "all", platform::kPlaceLow,
                                            c.size - 2 * model::kBlockGranularity, nullptr),
              0);
    EXPECT_EQ(partitions().freeBytes(c.partition), 0u);
  }
}

TEST(PartitionsOnModels, TheUpperMemoryPartitionsExistOnlyOnLaterModels) {
  for (const SceUID upper : {model::kPartitionExtraKernel2, model::kPartitionExtra, model::kPartitionExtraVshell}) {
    {
      // The inner scope destroys the first console before the later one is built, so the kernel
      // calls below it cannot reach the earlier model.
      model::Console first(configFor(0));
      EXPECT_FALSE(first.partitions().hasPartition(upper));
      // A partition the model lacks is an illegal partition, which is a different answer from the
      // no-memory error of one that exists but is full.
      EXPECT_EQ(sceKernelAllocPartitionMemory(upper, "shot_blk", 0, 1024, nullptr), error::kIllegalPartition);
      EXPECT_GT(sceKernelAllocPartitionMemory(1, "shot_blk", 0, 1024, nullptr), 0);
    }
    model::Console later(configFor(1));
    EXPECT_TRUE(later.partitions().hasPartition(upper));
    EXPECT_GT(sceKernelAllocPartitionMemory(upper, "shot_blk", 0, 1024, nullptr), 0);
  }
}

// Partition 5 is the volatile memory: lent whole under its lock, never carved.
TEST_F(Partitions, TheVolatilePartitionIsNeverCarvedIntoBlocks) {
  // The partition exists but has nothing free, so the allocations below fail for want of memory
  // and not because the partition is illegal.
  EXPECT_TRUE(partitions().hasPartition(model::kPartitionVolatile));
  EXPECT_EQ(partitions().freeBytes(model::kPartitionVolatile), 0u);
  for (const s32 placement : {platform::kPlaceLow, platform::kPlaceHigh}) {
    EXPECT_EQ(sceKernelAllocPartitionMemory(model::kPartitionVolatile, "shot_blk", placement, 256, nullptr),
              error::kNoMemory);
  }
}

TEST_F(Partitions, FreeingGivesTheRangeBackAndForgetsTheId) {
  const SceUID a = sceKernelAllocPartitionMemory(2, "a", 0, 4096, nullptr);
  const SceUID b = sceKernelAllocPartitionMemory(2, "b", 0, 4096, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(sceKernelFreePartitionMemory(a), 0);
  // The first free removed the id, so a second one is reported as an unknown block and changes
  // nothing.
  EXPECT_EQ(sceKernelFreePartitionMemory(a), error::kUnknownBlock);
  EXPECT_EQ(sceKernelGetBlockHeadAddr(a), nullptr);
  EXPECT_FALSE(partitions().block(a));
  // The freed range is the lowest again.
  const SceUID c = sceKernelAllocPartitionMemory(2, "c", 0, 4096, nullptr);
  // Block b still lies above the gap, so the new block fits exactly into the 4096 bytes that a
  // gave back.
  EXPECT_EQ(addressOf(c), layout::kUserPartition);
  EXPECT_NE(c, a);  // ids are not reused
  EXPECT_EQ(sceKernelFreePartitionMemory(b), 0);
  EXPECT_EQ(sceKernelFreePartitionMemory(c), 0);
  EXPECT_EQ(partitions().freeBytes(2), layout::kUserPartitionSize);
  // Neither a negative number nor a small one that was never handed out may be taken for a block.
  EXPECT_EQ(sceKernelFreePartitionMemory(-1), error::kUnknownBlock);
  EXPECT_EQ(sceKernelFreePartitionMemory(3), error::kUnknownBlock);
}

// A block's id names its record in kernel memory, which holds the block and
// the id itself; a restore that brings back damaged records ends the run
// naming the record.
TEST_F(Partitions, BlockIdsNameTheirRecordsInKernelMemoryWhichARestoreChecks) {
  const SceUID a = sceKernelAllocPartitionMemory(2, "first", 0, 4096, nullptr);
  const SceUID b = sceKernelAllocPartitionMemory(2, "second", 0, 4096, nullptr);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // Shifting right by 5 and masking keeps bits 7 to 31 of the id as a word-aligned offset from
  // 0x88000000; the low seven bits have no effect on it. An id of 0x20001, for example, gives the
  // offset 0x1000 and so the record at 0x88001000.
  auto recordOf = [](SceUID id) { return 0x88000000u | ((static_cast<u32>(id) >> 5) & 0x07fffffcu); };
  model::Memory& memory = console.memory();
  EXPECT_EQ(partitions().recordAddress(a), recordOf(a));
  // The record's layout as checked here: the id in the first word, the block's start address at
  // offset 8 and the name at offset 32.
  EXPECT_EQ(memory.read32(recordOf(a)), static_cast<u32>(a));
  EXPECT_EQ(memory.readString(recordOf(b) + 32), "second");
  EXPECT_EQ(memory.read32(recordOf(b) + 8), addressOf(b));
  // Freed in memory behind the host's back: the restore finds it free.
  const u32 saved = memory.read32(recordOf(a));
  // A zero in the id word marks the record as free. The remaining fields are left alone, which is
  // what lets the block come back later.
  memory.write32(recordOf(a), 0);
  partitions().restoreFromMemory();
  EXPECT_FALSE(partitions().block(a));
  EXPECT_EQ(sceKernelFreePartitionMemory(a), error::kUnknownBlock);
  // Putting the id back is enough to revive the block, name included, once the records are read
  // again.
  memory.write32(recordOf(a), saved);
  partitions().restoreFromMemory();
  EXPECT_EQ(partitions().block(a)->name, "first");

  // The id of a leads to a's record, so finding it in b's record breaks the rule that an id and
  // the address of its record agree.
  memory.write32(recordOf(b), static_cast<u32>(a));
  EXPECT_DEATH(partitions().restoreFromMemory(), "the block record at 0x[0-9a-f]+ holds the id 0x[0-9a-f]+, not its own");
  // The failing restore ran in the death test's child process, so the parent goes on with its own
  // state and has only this word to repair before the next case.
  memory.write32(recordOf(b), static_cast<u32>(b));
  // Both blocks are 4096 bytes long, so giving b the start address of a makes them overlap
  // completely while b's id stays valid.
  memory.write32(recordOf(b) + 8, addressOf(a));
  EXPECT_DEATH(partitions().restoreFromMemory(), "\"second\".*overlaps the block \"first\"");
}

TEST_F(Partitions, ExhaustedPartitionsRefuseEveryAllocation) {
  // An empty partition is one free range, so a single block fills it; exhaust returns the ids so
  // that a test can free them again.
  const std::vector<SceUID> fill = partitions().exhaust(1);
  EXPECT_EQ(fill.size(), 1u);
  EXPECT_EQ(partitions().freeBytes(1), 0u);
  // With nothing free even one byte is refused, from the low end here and with the other placement
  // below.
  EXPECT_EQ(sceKernelAllocPartitionMemory(1, "shot_blk", 0, 1, nullptr), error::kNoMemory);
  EXPECT_EQ(sceKernelAllocPartitionMemory(1, "shot_blk", 1, 1, nullptr), error::kNoMemory);
  sceKernelFreePartitionMemory(fill[0]);
  EXPECT_GT(sceKernelAllocPartitionMemory(1, "shot_blk", 0, 1, nullptr), 0);
}

TEST_F(Partitions, PlacementAtAnAddress) {
  const ConsoleAddress at = layout::kUserPartition + 0x10000;
  // As a pointer into simulated memory, or as a console address of any segment.
  const SceUID a = sceKernelAllocPartitionMemory(2, "at", platform::kPlaceAddress, 0x1000,
                                                 console.memory().bytes(at));
  ASSERT_GT(a, 0);
  EXPECT_EQ(addressOf(a), at);
  // This block starts exactly where the 0x1000 bytes of the first one end. The mask clears the top
  // three bits, which select the segment, so an address such as 0x88812340 would be passed as
  // 0x08812340.
  const SceUID b = sceKernelAllocPartitionMemory(
      2, "user", platform::kPlaceAddress, 0x100,
      reinterpret_cast<void*>(static_cast<uintptr_t>((at + 0x1000) & 0x1FFFFFFF)));
  ASSERT_GT(b, 0);
  EXPECT_EQ(addressOf(b), at + 0x1000);
  // Taken, or outside the partition.
  EXPECT_EQ(sceKernelAllocPartitionMemory(2, "x", 2, 0x100, console.memory().bytes(at + 0x800)),
            error::kNoMemory);
  // The address lies in partition 2 but partition 1 is asked for it; the answer is the same
  // no-memory error as for a range already taken.
  EXPECT_EQ(sceKernelAllocPartitionMemory(1, "x", 2, 0x100, console.memory().bytes(at)),
            error::kNoMemory);
}

TEST_F(Partitions, BadRequestsAreRefused) {
  // Partition 6 is refused even on this model, which has the upper partitions.
  EXPECT_EQ(sceKernelAllocPartitionMemory(6, "x", 0, 16, nullptr), error::kIllegalPartition);
  EXPECT_EQ(sceKernelAllocPartitionMemory(1, nullptr, 0, 16, nullptr), error::kIllegalArgument);
  EXPECT_EQ(sceKernelAllocPartitionMemory(1, "x", 0, 0, nullptr), error::kIllegalArgument);
  // The placements run from 0 to 2, so 3 is the first value out of range.
  EXPECT_EQ(sceKernelAllocPartitionMemory(1, "x", 3, 16, nullptr), error::kIllegalPlacement);
  // In 32 bits, 0xFFFFFFFF + 255 wraps to 0xFE, which is zero steps of 256. The size must be
  // rounded without wrapping, or the largest request would look empty.
  EXPECT_EQ(sceKernelAllocPartitionMemory(1, "x", 0, 0xFFFFFFFF, nullptr), error::kNoMemory);
  EXPECT_EQ(sceKernelGetBlockHeadAddr(12345), nullptr);
  // Names are kept to the kernel's 31 characters.
  const SceUID id = sceKernelAllocPartitionMemory(1, "a-name-that-is-longer-than-the-kernel-keeps", 0, 16, nullptr);
  EXPECT_EQ(partitions().block(id)->name.size(), model::kBlockNameLength);
  // Just the block with the long name is listed, so none of the refused requests left one behind.
  EXPECT_TRUE(partitions().blocks().size() == 1);
}

TEST_F(Partitions, VolatileMemoryIsLentOnceAndNeverWaitedFor) {
  void* address = nullptr;
  s32 size = 0;
  EXPECT_EQ(sceKernelVolatileMemTryLock(0, &address, &size), 0);
  EXPECT_EQ(console.memory().addressOf(address), layout::kVolatileMemory);
  EXPECT_EQ(size, static_cast<s32>(layout::kVolatileMemorySize));
  EXPECT_EQ(partitions().volatileHolder(), model::VolatileHolder::Module);

  void* second = nullptr;
  EXPECT_EQ(sceKernelVolatileMemTryLock(0, &second, &size), error::kVolatileBusy);
  // A refused lock leaves the caller's address untouched.
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(sceKernelVolatileMemUnlock(0), 0);
  EXPECT_EQ(sceKernelVolatileMemUnlock(0), error::kVolatileNotLocked);
  // The memory is free again at this point, so the refusal is due to the mode alone.
  EXPECT_EQ(sceKernelVolatileMemTryLock(1, &second, &size), error::kVolatileBadMode);

  // The game's own lock: busy for modules, and not theirs to release.
  partitions().lockVolatileForGame();
  EXPECT_EQ(sceKernelVolatileMemTryLock(0, &second, &size), error::kVolatileBusy);
  EXPECT_EQ(sceKernelVolatileMemUnlock(0), error::kVolatileNotLocked);
  EXPECT_EQ(partitions().volatileHolder(), model::VolatileHolder::Game);
  // The two refusals are the module's second unlock above and its attempt while the game held the
  // lock.
  EXPECT_EQ(partitions().volatileUnlocksRefused(), 2u);
  partitions().unlockVolatileForGame();
  EXPECT_EQ(sceKernelVolatileMemTryLock(0, &second, &size), 0);
  // Every attempt counts, refused or not: the first lock, the busy one, the one with the bad mode,
  // the one against the game's lock and the last.
  EXPECT_EQ(partitions().volatileTryLocks(), 5u);
}

}  // namespace
