// The console's memory partitions and its volatile memory on the host.
//
// Partitions (model/memory/memory_layout.h), as a slim console has them: 1 the
// kernel's, 2 the user's (the game's), 5 the volatile memory; on models other
// than 0 also 9 (24 MiB at the bottom of the upper memory), 8 (4 MiB above it)
// and 11 (the top 4 MiB). Partition 5 is never carved into blocks: it is lent
// whole under the volatile-memory lock, so every allocation there fails.
// Blocks are named, sized in steps of 256 bytes and placed at the lowest free
// address (placement 0), the highest (1) or a given address (2). Block ids are
// positive, errors negative (model/kernel/kernel_errors.h).
//
// Which ranges are in use is kept where the console keeps it, in block
// records in kernel memory (model/kernel/block_records.h); block ids are
// derived from the records' addresses. The host's index of the blocks is a
// cache: restoreFromMemory rebuilds it after a restore, so a block allocated
// after an image was taken is free once that image is restored, and one
// freed since is allocated again.
//
// The volatile memory is the 4 MiB at layout::kVolatileMemory, lent under a
// lock that is only tried. The console hands out its user-segment view
// (0x08400000); the model hands out the host pointer of those same bytes,
// which Memory::addressOf names by the kernel address 0x88400000. The menu
// only writes through the pointer, so the two are alike for it. The power
// service takes the lock itself for the length of a suspend (model/kernel/power.h):
// the video memory's copy lives there while the console sleeps.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace model {

class Console;

inline constexpr SceUID kPartitionKernel = 1;
inline constexpr SceUID kPartitionUser = 2;
inline constexpr SceUID kPartitionVolatile = 5;
inline constexpr SceUID kPartitionExtra = 8;
inline constexpr SceUID kPartitionExtraKernel2 = 9;
inline constexpr SceUID kPartitionExtraVshell = 11;
// Every block starts and ends on this boundary, as the console's allocator keeps them.
inline constexpr u32 kBlockGranularity = 256;
// The kernel keeps at most this many characters of a block's name.
inline constexpr usize kBlockNameLength = 31;

struct BlockInfo {
  SceUID id;
  std::string name;
  SceUID partition;
  ConsoleAddress address;  // kernel address of the first byte
  u32 size;                // bytes, a multiple of kBlockGranularity
  SceUID owner;            // the thread that allocated it; 0 for the kernel
};

class BlockRecords;

// Who holds the volatile memory's lock.
enum class VolatileHolder { None, Module, Game, PowerService };

class Partitions {
 public:
  explicit Partitions(Console& console);
  ~Partitions();
  Partitions(const Partitions&) = delete;
  Partitions& operator=(const Partitions&) = delete;

  // SysMemForKernel; the extern "C" functions of platform/kernel.h forward here.
  // `address` (placement 2) may be a pointer into simulated memory or a
  // console address carried in a pointer, as console code passes it.
  SceUID allocate(SceUID partition, const char* name, s32 placement, SceSize size, void* address);
  void* headAddress(SceUID block);  // null for an unknown id
  s32 free(SceUID block);

  // sceSuspendForKernel. TryLock fails at once with error::kVolatileBusy while
  // the lock is held. Unlock is refused (error::kVolatileNotLocked) unless a
  // module holds the lock: releasing the game's lock would be a fault of the
  // caller that the console would not report.
  s32 volatileTryLock(s32 unused, void** address, s32* size);
  s32 volatileUnlock(s32 unused);

  // The partition's start and size (the size may be 0), or nothing when the
  // console has no such partition.
  std::optional<std::pair<ConsoleAddress, u32>> extent(SceUID partition) const;
  // Moves or resizes a partition, as a custom firmware's extra-RAM setting
  // does before the game starts. Fails the run if a block would fall outside.
  void reshape(SceUID partition, ConsoleAddress start, u32 size);
  // The partition (0 for none) and the block (0 when free) holding an address.
  std::pair<SceUID, SceUID> ownerOf(ConsoleAddress address) const;

  // After a restore of memory: the blocks are those the records hold. Fails
  // the run naming the record when one is not a block this manager could
  // have made (outside its partition, overlapping another, an id that does
  // not name its record).
  void restoreFromMemory();

  // ---- For tests ----
  bool hasPartition(SceUID partition) const;
  // Blocks in use, by address.
  std::vector<BlockInfo> blocks() const;
  std::optional<BlockInfo> block(SceUID id) const;
  // Where a block's record lies in kernel memory (model/kernel/block_records.h);
  // 0 for an id of no block in use.
  ConsoleAddress recordAddress(SceUID id) const;
  u32 freeBytes(SceUID partition) const;
  u32 largestFreeRange(SceUID partition) const;
  // Takes every free range of the partition as blocks named "model_fill", so
  // that the next allocation there fails; returns their ids.
  std::vector<SceUID> exhaust(SceUID partition);

  // The game's own use of the volatile memory.
  void lockVolatileForGame();    // fails the run if the lock is held
  void unlockVolatileForGame();  // fails the run unless the game holds it
  // The power service's own hold across a suspend: taken at the freeze (fails
  // the run if anyone holds the lock), given back after the resume.
  void lockVolatileForSuspend();
  void unlockVolatileAfterResume();
  VolatileHolder volatileHolder() const { return volatileHolder_; }
  u32 volatileTryLocks() const { return volatileTryLocks_; }
  u32 volatileUnlocksRefused() const { return volatileUnlocksRefused_; }

 private:
  struct Range {
    ConsoleAddress start;
    u32 size;
  };
  const Range* partition(SceUID id) const;
  std::vector<Range> freeRanges(SceUID partition) const;
  SceUID addBlock(SceUID partition, ConsoleAddress start, u32 size, const std::string& name);

  Console& console_;
  std::map<SceUID, Range> partitions_;
  std::unique_ptr<BlockRecords> records_;
  // The records in use, by id: a cache of the table.
  std::map<SceUID, BlockInfo> blocks_;
  VolatileHolder volatileHolder_ = VolatileHolder::None;
  u32 volatileTryLocks_ = 0;
  u32 volatileUnlocksRefused_ = 0;
};

}  // namespace model
