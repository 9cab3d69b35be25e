// The memory manager's block records, kept in kernel memory as the console's
// kernel keeps them: a state image holds them, and a restore brings back
// exactly the blocks that were allocated at the save.
//
// One table at a fixed place of the model's kernel area: a header (magic,
// layout version, capacity, the id counter) and kBlockRecordCapacity records
// of 64 bytes. A record in use holds its own id; a free slot holds 0 there.
// A block's id is derived from its record's address as the kernel derives
// object ids (model/kernel/kernel_record_ids.h), the count the table's
// allocation counter: an id whose record does not hold it (a block freed,
// its slot since reused) is refused.
#pragma once
#include <optional>
#include <string>

#include "platform/types.h"

namespace model {

class Memory;

// With its header the table fills 32 KiB exactly: what the model reserves
// after it keeps its place within a page.
inline constexpr u32 kBlockRecordCapacity = 511;

struct BlockRecord {
  SceUID id;                   // 0: the slot is free
  SceUID partition;
  ConsoleAddress address;      // kernel address of the block's first byte
  u32 size;                    // bytes
  SceUID owner;                // the thread that allocated it; 0 for the kernel
  u32 spare[3];
  char name[32];               // terminated
};
static_assert(sizeof(BlockRecord) == 64);

class BlockRecords {
 public:
  // Reserves the table in the model's kernel area and writes its header.
  explicit BlockRecords(Memory& memory);

  // A free slot filled with a block under a new id; 0 when the table is full.
  SceUID add(SceUID partition, ConsoleAddress address, u32 size, SceUID owner, const std::string& name);
  // The record an id names, when it holds that id.
  std::optional<BlockRecord> find(SceUID id) const;
  // Frees the record an id names; false when it does not hold that id.
  bool remove(SceUID id);

  u32 capacity() const { return kBlockRecordCapacity; }
  // The record in slot `slot` (its id 0 when free). Fails the run naming the
  // table when its header is not this layout's (memory overwritten).
  BlockRecord slot(u32 slot) const;
  // Whether a record's id names its own slot, as every record in use must.
  bool idNamesSlot(SceUID id, u32 slot) const;
  ConsoleAddress recordAddress(u32 slot) const;
  // The address of the record an id names, holding it or not; 0 for an id
  // that names no slot.
  ConsoleAddress addressOf(SceUID id) const;

 private:
  std::optional<u32> slotOf(SceUID id) const;
  void checkHeader() const;

  Memory& memory_;
  ConsoleAddress table_ = 0;
};

}  // namespace model
