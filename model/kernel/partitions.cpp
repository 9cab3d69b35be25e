/*
 * Hands out blocks of the memory partitions and lends the volatile memory to one holder at a time.
 * Free space is not stored: freeRanges works it out from blocks_ whenever it is needed, and
 * allocate, exhaust and the size queries build on that. A new block goes through addBlock, which
 * writes the record in simulated memory and then the host's copy in blocks_; free takes both away.
 * When simulated memory is replaced, restoreFromMemory must run before blocks_ is used again. The
 * volatile lock is a separate state, and each kind of holder has its own release.
 */
#include "model/kernel/partitions.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>

#include "model/console.h"
#include "model/fail.h"
#include "model/kernel/block_records.h"
#include "model/kernel/kernel_errors.h"
#include "model/kernel/scheduler.h"
#include "model/memory/memory.h"
#include "model/memory/memory_layout.h"
#include "platform/records.h"

namespace model {
namespace {

// 1 and 256 give 256, 257 gives 512. The sum must not overflow, so allocate turns away sizes near
// the top of the range first.
constexpr u32 roundUp(u32 value, u32 step) { return (value + step - 1) / step * step; }

// Kernel (cached) address of whatever segment view the caller used.
constexpr ConsoleAddress kernelAddress(ConsoleAddress address) {
  // 0x08400000 becomes 0x88400000, which maps to itself. Blocks and partitions are compared in
  // this form, so an address from outside has to pass through here first.
  return (address & platform::kPhysicalMask) | platform::kKernelSegmentBit;
}

}  // namespace

Partitions::Partitions(Console& console)
    : console_(console), records_(std::make_unique<BlockRecords>(console.memory())) {
  partitions_[kPartitionKernel] = {layout::kKernelPartition, layout::kKernelPartitionSize};
  partitions_[kPartitionUser] = {layout::kUserPartition, layout::kUserPartitionSize};
  partitions_[kPartitionVolatile] = {layout::kVolatileMemory, layout::kVolatileMemorySize};
  // On model 0 these ids stay out of the map, and allocating from them returns kIllegalPartition.
  if (console.config().modelNumber != 0) {
    partitions_[kPartitionExtraKernel2] = {layout::kExtraKernel2Partition, layout::kExtraKernel2PartitionSize};
    partitions_[kPartitionExtra] = {layout::kExtraPartition, layout::kExtraPartitionSize};
    partitions_[kPartitionExtraVshell] = {layout::kExtraVshellPartition, layout::kExtraVshellPartitionSize};
  }
}

Partitions::~Partitions() = default;

const Partitions::Range* Partitions::partition(SceUID id) const {
  const auto it = partitions_.find(id);
  return it == partitions_.end() ? nullptr : &it->second;
}

bool Partitions::hasPartition(SceUID id) const { return partition(id) != nullptr; }

// Returns the gaps between blocks in rising address order, which the low and high placements rely
// on. A partition at 0x1000 of size 0x1000 with one block at 0x1200 of size 0x200 gives 0x1000
// (size 0x200) and 0x1400 (size 0xC00).
std::vector<Partitions::Range> Partitions::freeRanges(SceUID id) const {
  std::vector<Range> ranges;
  const Range* whole = partition(id);
  // The volatile memory is lent whole, never carved.
  if (whole == nullptr || id == kPartitionVolatile) return ranges;
  std::vector<Range> used;
  for (const auto& [blockId, b] : blocks_) {
    if (b.partition == id) used.push_back({b.address, b.size});
  }
  // blocks_ is ordered by id, not by address, and the cursor below needs rising addresses.
  std::sort(used.begin(), used.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  ConsoleAddress cursor = whole->start;
  for (const Range& u : used) {
    // Blocks that touch leave no empty range between them.
    if (u.start > cursor) ranges.push_back({cursor, u.start - cursor});
    cursor = u.start + u.size;
  }
  const ConsoleAddress end = whole->start + whole->size;
  if (end > cursor) ranges.push_back({cursor, end - cursor});
  return ranges;
}

// The first check that fails decides the error, so an unknown partition is reported even when the
// name is null as well.
SceUID Partitions::allocate(SceUID partitionId, const char* name, s32 placement, SceSize size,
                            void* address) {
  if (partition(partitionId) == nullptr) return error::kIllegalPartition;
  if (name == nullptr || size == 0) return error::kIllegalArgument;
  if (placement != platform::kPlaceLow && placement != platform::kPlaceHigh &&
      placement != platform::kPlaceAddress) {
    return error::kIllegalPlacement;
  }
  // Sizes above 0xFFFFFEFF are refused here, because rounding them up could wrap to a small
  // length.
  if (size > 0xFFFFFFFFu - kBlockGranularity) return error::kNoMemory;
  const u32 length = roundUp(size, kBlockGranularity);

  std::optional<ConsoleAddress> start;
  const std::vector<Range> ranges = freeRanges(partitionId);
  if (placement == platform::kPlaceLow) {
    // Takes the lowest gap that is large enough, not the one that fits best.
    for (const Range& r : ranges) {
      if (r.size >= length) {
        start = r.start;
        break;
      }
    }
  } else if (placement == platform::kPlaceHigh) {
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
      if (r->size >= length) {
        // The block sits at the gap's upper end: a gap at 0x1000 of size 0x800 and a length of
        // 0x300 give 0x1500.
        start = r->start + r->size - length;
        break;
      }
    }
  } else {
    Memory& memory = console_.memory();
    // A host pointer into simulated memory is translated; any other pointer's value is taken as
    // the console address itself, and null becomes 0.
    const ConsoleAddress wanted =
        address == nullptr ? 0
        : memory.contains(address)
            ? memory.addressOf(address)
            : static_cast<ConsoleAddress>(reinterpret_cast<uintptr_t>(address));
    // Rounds down to the block boundary: 0x08800123 becomes 0x88800100.
    const ConsoleAddress at = kernelAddress(wanted) / kBlockGranularity * kBlockGranularity;
    // The test works on the offset into the gap, so no end address is added up that could wrap. In
    // a gap of 0x1000 bytes a length of 0x1000 is refused even at its start, while 0xF00 fits
    // there.
    for (const Range& r : ranges) {
      // As on the console, a fixed-address block must be smaller than the
      // free segment it is carved from.
      if (at >= r.start && at - r.start <= r.size && r.size - (at - r.start) >= length && length < r.size) {
        start = at;
        break;
      }
    }
  }
  // Requests for the volatile partition end here as well, since freeRanges returns nothing for it.
  if (!start) return error::kNoMemory;

  std::string kept(name);
  if (kept.size() > kBlockNameLength) kept.resize(kBlockNameLength);
  const SceUID id = addBlock(partitionId, *start, length, kept);
  // A full table is the kernel's heap run out.
  return id == 0 ? error::kNoMemory : id;
}

// Callers must pass a free, aligned range; it is not checked here. The record comes first because
// its place gives the id; when no id comes back, blocks_ stays untouched. Without a positive
// current thread id the owner is 0.
SceUID Partitions::addBlock(SceUID partitionId, ConsoleAddress start, u32 size, const std::string& name) {
  const SceUID thread = console_.scheduler().currentThreadId();
  const SceUID owner = thread > 0 ? thread : 0;
  const SceUID id = records_->add(partitionId, start, size, owner, name);
  if (id != 0) blocks_[id] = {id, name, partitionId, start, size, owner};
  return id;
}

void* Partitions::headAddress(SceUID id) {
  const auto it = blocks_.find(id);
  if (it == blocks_.end()) return nullptr;
  return console_.memory().bytes(it->second.address, it->second.size);
}

s32 Partitions::free(SceUID id) {
  // The bytes stay as they were, as on the console.
  if (blocks_.count(id) == 0 || !records_->remove(id)) return error::kUnknownBlock;
  // Reached once the record has been removed, so the table and its cache change together.
  blocks_.erase(id);
  return 0;
}

// Checks the records into a map of its own and replaces blocks_ after the last slot has passed. A
// slot with id 0 is free.
void Partitions::restoreFromMemory() {
  std::map<SceUID, BlockInfo> found;
  for (u32 i = 0; i < records_->capacity(); ++i) {
    const BlockRecord r = records_->slot(i);
    if (r.id == 0) continue;
    const std::string where = "the block record at " + hexWord(records_->recordAddress(i));
    if (!records_->idNamesSlot(r.id, i)) fail(where + " holds the id " + hexWord(static_cast<u32>(r.id)) + ", not its own");
    // Must come before the name is made into a string, which reads up to the terminator.
    if (std::memchr(r.name, 0, sizeof r.name) == nullptr) fail(where + " has no terminated name");
    const std::string what = where + " (\"" + std::string(r.name) + "\", " + hexWord(r.address) + ", " +
                             std::to_string(r.size) + " bytes)";
    const Range* whole = partition(r.partition);
    if (whole == nullptr || r.partition == kPartitionVolatile) {
      fail(what + " names partition " + std::to_string(r.partition) + ", which holds no blocks");
    }
    // The size is compared with the partition's before the subtraction, which therefore cannot
    // wrap. In a partition of 0x1000 bytes a block of 0x400 may start at offset 0xC00 at the
    // latest.
    if (r.size == 0 || r.size % kBlockGranularity != 0 || r.address % kBlockGranularity != 0 ||
        r.address < whole->start || r.size > whole->size || r.address - whole->start > whole->size - r.size) {
      fail(what + " is not a block of partition " + std::to_string(r.partition));
    }
    // Blocks may touch: one ending at 0x1100 and one starting there do not overlap. Testing
    // against the records found so far covers each pair once.
    for (const auto& [otherId, other] : found) {
      if (r.address < other.address + other.size && other.address < r.address + r.size) {
        fail(what + " overlaps the block \"" + other.name + "\" at " + hexWord(other.address));
      }
    }
    found[r.id] = {r.id, r.name, r.partition, r.address, r.size, r.owner};
  }
  blocks_ = std::move(found);
}

std::optional<std::pair<ConsoleAddress, u32>> Partitions::extent(SceUID id) const {
  const Range* r = partition(id);
  if (r == nullptr) return std::nullopt;
  return std::make_pair(r->start, r->size);
}

// start must be a kernel address, since block addresses are compared with it directly. The blocks
// are checked before the change, and the next freeRanges call already works with the new bounds.
void Partitions::reshape(SceUID id, ConsoleAddress start, u32 size) {
  if (partition(id) == nullptr) fail("no partition " + std::to_string(id) + " to reshape");
  for (const auto& [blockId, b] : blocks_) {
    if (b.partition == id && (b.address < start || b.address + b.size > start + size)) {
      fail("reshaping partition " + std::to_string(id) + " would leave block " + b.name + " outside it");
    }
  }
  partitions_[id] = {start, size};
}

// Accepts an address in any segment view. Should partitions overlap, the highest id wins, but a
// block that holds the address names its own partition.
std::pair<SceUID, SceUID> Partitions::ownerOf(ConsoleAddress address) const {
  const ConsoleAddress at = kernelAddress(address);
  SceUID owner = 0;
  for (const auto& [id, r] : partitions_) {
    if (at >= r.start && at - r.start < r.size) owner = id;
  }
  for (const auto& [id, b] : blocks_) {
    if (at >= b.address && at - b.address < b.size) return {b.partition, id};
  }
  return {owner, 0};
}

std::vector<BlockInfo> Partitions::blocks() const {
  std::vector<BlockInfo> list;
  for (const auto& [id, b] : blocks_) list.push_back(b);
  std::sort(list.begin(), list.end(),
            [](const BlockInfo& a, const BlockInfo& b) { return a.address < b.address; });
  return list;
}

std::optional<BlockInfo> Partitions::block(SceUID id) const {
  const auto it = blocks_.find(id);
  if (it == blocks_.end()) return std::nullopt;
  return it->second;
}

ConsoleAddress Partitions::recordAddress(SceUID id) const {
  // An id not in use gives 0 instead of the address of a slot that is free.
  if (blocks_.count(id) == 0) return 0;
  return records_->addressOf(id);
}

u32 Partitions::freeBytes(SceUID id) const {
  u32 total = 0;
  for (const Range& r : freeRanges(id)) total += r.size;
  return total;
}

// The limit for a single block, unlike freeBytes: gaps of 0x300 and 0x500 make 0x800 free bytes,
// but a block of at most 0x500. At a fixed address it must be smaller still.
u32 Partitions::largestFreeRange(SceUID id) const {
  u32 largest = 0;
  for (const Range& r : freeRanges(id)) largest = std::max(largest, r.size);
  return largest;
}

std::vector<SceUID> Partitions::exhaust(SceUID id) {
  std::vector<SceUID> ids;
  // The loop runs over a finished list of ranges, so adding blocks does not disturb it. Each gap
  // becomes one block, whatever its size.
  for (const Range& r : freeRanges(id)) {
    const SceUID block = addBlock(id, r.start, r.size, "model_fill");
    if (block == 0) fail("the memory manager's block table is full filling partition " + std::to_string(id));
    ids.push_back(block);
  }
  return ids;
}

// ---- Volatile memory ----

s32 Partitions::volatileTryLock(s32 unused, void** address, s32* size) {
  // Counted before the checks, so refused attempts are included.
  ++volatileTryLocks_;
  if (unused != 0) return error::kVolatileBadMode;
  // On either error address and size are left unwritten; on success a null pointer for one of them
  // is skipped.
  if (volatileHolder_ != VolatileHolder::None) return error::kVolatileBusy;
  volatileHolder_ = VolatileHolder::Module;
  if (address != nullptr) {
    *address = console_.memory().bytes(layout::kVolatileMemory, layout::kVolatileMemorySize);
  }
  if (size != nullptr) *size = static_cast<s32>(layout::kVolatileMemorySize);
  return 0;
}

s32 Partitions::volatileUnlock(s32 unused) {
  if (unused != 0) return error::kVolatileBadMode;
  // A hold by the game or the power service is refused just like a free lock, and counted. A
  // nonzero mode returns earlier and is not counted.
  if (volatileHolder_ != VolatileHolder::Module) {
    ++volatileUnlocksRefused_;
    return error::kVolatileNotLocked;
  }
  volatileHolder_ = VolatileHolder::None;
  return 0;
}

// Ends the run on a conflict instead of returning an error, as do the three functions below.
void Partitions::lockVolatileForGame() {
  if (volatileHolder_ != VolatileHolder::None) fail("the volatile memory is already locked");
  volatileHolder_ = VolatileHolder::Game;
}

void Partitions::unlockVolatileForGame() {
  if (volatileHolder_ != VolatileHolder::Game) fail("the game does not hold the volatile memory");
  volatileHolder_ = VolatileHolder::None;
}

// The game's hold counts too, so it must be given back before the freeze.
void Partitions::lockVolatileForSuspend() {
  if (volatileHolder_ != VolatileHolder::None) fail("the power service froze with the volatile memory locked");
  volatileHolder_ = VolatileHolder::PowerService;
}

void Partitions::unlockVolatileAfterResume() {
  if (volatileHolder_ != VolatileHolder::PowerService) fail("the power service does not hold the volatile memory");
  volatileHolder_ = VolatileHolder::None;
}

}  // namespace model
