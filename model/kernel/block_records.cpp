/*
 * Keeps block records in a table inside the console's memory and reaches them through the address
 * that each id carries. Adding takes the first slot whose id word is 0 and makes an id from the
 * slot's address and a running count. Finding turns the id back into a slot and accepts it only if
 * the record there holds that same id; removal goes through the same test. The object itself holds
 * only the memory reference and the table's address, so records and counter follow the memory's
 * contents.
 */
#include "model/kernel/block_records.h"

#include <cstddef>
#include <cstring>

#include "model/kernel/kernel_record_ids.h"
#include "model/kernel/record_table_header.h"
#include "model/memory/memory.h"

namespace model {
namespace {

// "BLKT": the table's header, so that memory that is not the table is told.
constexpr u32 kTableMagic = 0x544b4c42;
// The record layout above; a change of it changes this.
constexpr u32 kTableVersion = 1;

constexpr RecordTableHeader kHeader{kTableMagic, kTableVersion, kBlockRecordCapacity, sizeof(BlockRecord)};

struct TableHeader {
  RecordTableHeader head;
  u32 allocations;  // every add counts: the low six bits go into the id
  u32 spare[11];
};
static_assert(sizeof(TableHeader) == 64);
// 64 + 511 * 64 = 32768 bytes, which is eight pages of 4096.
constexpr u32 kTableBytes = sizeof(TableHeader) + kBlockRecordCapacity * sizeof(BlockRecord);
static_assert(kTableBytes % 4096 == 0);

}  // namespace

BlockRecords::BlockRecords(Memory& memory) : memory_(memory) {
  table_ = memory_.reserve(kTableBytes, 4, "memory manager: block records");
  static_assert(sizeof(BlockRecord) % 4 == 0 && sizeof(TableHeader) % 4 == 0);
  TableHeader header{};
  header.head = kHeader;
  std::memcpy(memory_.bytes(table_, sizeof header), &header, sizeof header);
}

// Slot 2 lies at table_ + 64 + 2 * 64 = table_ + 192. The slot is not checked against the capacity
// here.
ConsoleAddress BlockRecords::recordAddress(u32 slot) const {
  return table_ + sizeof(TableHeader) + slot * sizeof(BlockRecord);
}

void BlockRecords::checkHeader() const {
  checkRecordTableHeader(memory_, table_, kHeader, "the memory manager's block table");
}

// Returns a copy; changing it does not change the table.
BlockRecord BlockRecords::slot(u32 slot) const {
  checkHeader();
  BlockRecord record;
  std::memcpy(&record, memory_.bytes(recordAddress(slot), sizeof record), sizeof record);
  return record;
}

ConsoleAddress BlockRecords::addressOf(SceUID id) const {
  const auto index = slotOf(id);
  return index ? recordAddress(*index) : 0;
}

// Compares only the record address in the id, not the count, so it does not show that the id is
// current.
bool BlockRecords::idNamesSlot(SceUID id, u32 slot) const {
  return idNamesRecord(id, recordAddress(slot));
}

// Tells which slot an id points at, not whether the slot holds it.
std::optional<u32> BlockRecords::slotOf(SceUID id) const {
  if (!isObjectId(id)) return std::nullopt;
  const ConsoleAddress address = recordOf(id);
  const ConsoleAddress first = recordAddress(0);
  // The lower bound is tested first because the unsigned subtraction would wrap. An address
  // between two records is refused: first + 192 is slot 3, first + 200 is none.
  if (address < first || (address - first) % sizeof(BlockRecord) != 0) return std::nullopt;
  const u32 index = (address - first) / static_cast<u32>(sizeof(BlockRecord));
  if (index >= kBlockRecordCapacity) return std::nullopt;
  return index;
}

SceUID BlockRecords::add(SceUID partition, ConsoleAddress address, u32 size, SceUID owner, const std::string& name) {
  checkHeader();
  for (u32 i = 0; i < kBlockRecordCapacity; ++i) {
    const ConsoleAddress at = recordAddress(i);
    if (memory_.read32(at) != 0) continue;
    const ConsoleAddress counter = table_ + static_cast<u32>(offsetof(TableHeader, allocations));
    // Raised before the id is made, so a reused slot gets a different id from the last one. As six
    // bits of the count go into the id, a slot's ids can repeat after 64 adds. A full table leaves
    // the count alone.
    const u32 count = memory_.read32(counter) + 1;
    memory_.write32(counter, count);
    BlockRecord record{};
    record.id = idFor(at, count);
    record.partition = partition;
    record.address = address;
    record.size = size;
    record.owner = owner;
    // Copies at most 31 characters; the last byte stays 0 from the cleared record.
    std::strncpy(record.name, name.c_str(), sizeof record.name - 1);
    std::memcpy(memory_.bytes(at, sizeof record), &record, sizeof record);
    return record.id;
  }
  return 0;
}

std::optional<BlockRecord> BlockRecords::find(SceUID id) const {
  const auto index = slotOf(id);
  if (!index) return std::nullopt;
  const BlockRecord record = slot(*index);
  // A freed slot holds 0 and a reused one a newer id, so an old id fails here.
  if (record.id != id) return std::nullopt;
  return record;
}

bool BlockRecords::remove(SceUID id) {
  if (!find(id)) return false;
  // Clearing the whole record also zeroes its id, which marks the slot free; removing the same id
  // again returns false. slotOf has a value here because find succeeded.
  std::memset(memory_.bytes(recordAddress(*slotOf(id)), sizeof(BlockRecord)), 0, sizeof(BlockRecord));
  return true;
}

}  // namespace model
