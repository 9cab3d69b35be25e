// The I/O manager's descriptor records, kept in kernel memory as the
// console's I/O manager keeps its open-file table: a state image holds which
// descriptors were open, on what, how and where in the file.
//
// One table at a fixed place of the model's kernel area: a header (magic,
// layout version, the number of slots) and one record per descriptor number
// (kFirstDescriptor up, kMaxDescriptors of them). A slot in use holds its own
// descriptor number; a free one holds 0 there. The host's open files are
// caches of these records (model/io/io.h): after a restore the I/O manager
// makes them what the records say.
#pragma once
#include <optional>

#include "platform/types.h"

namespace model {

class Memory;

// What a descriptor is open on, as the record keeps it.
enum class DescriptorKind : u32 { HostFile = 1, DiscFile = 2, RawDisc = 3, Folder = 4 };
// How it is open.
enum DescriptorAccess : u32 {
  kDescriptorReads = 0x1,
  kDescriptorWrites = 0x2,
  kDescriptorAppends = 0x4,
};
// Room for a path the I/O manager takes (1023 characters) and its terminator.
inline constexpr u32 kDescriptorPathBytes = 1024;

struct DescriptorRecord {
  SceUID fd;               // 0: the slot is free
  DescriptorKind kind;
  u32 access;              // DescriptorAccess bits
  u32 positionLow;         // bytes; sectors on the raw disc; the next entry of a folder
  u32 positionHigh;
  u32 spare[3];
  char path[kDescriptorPathBytes];  // as the caller gave it, terminated
};
static_assert(sizeof(DescriptorRecord) == 32 + kDescriptorPathBytes);

class DescriptorRecords {
 public:
  // Reserves the table in the model's kernel area and writes its header.
  explicit DescriptorRecords(Memory& memory);

  void put(const DescriptorRecord& record);
  void clear(SceUID fd);
  void setPosition(SceUID fd, u64 position);
  // The record of a descriptor number in use, as memory holds it. Fails the
  // run naming the record when memory holds one this manager could not have
  // written (another number, an unknown kind, a path without its end).
  std::optional<DescriptorRecord> find(SceUID fd) const;

  // The record of a descriptor number; 0 for a number outside the table.
  ConsoleAddress addressOf(SceUID fd) const;

  static u64 position(const DescriptorRecord& record) {
    return (static_cast<u64>(record.positionHigh) << 32) | record.positionLow;
  }

 private:
  ConsoleAddress recordAddress(SceUID fd) const;
  void checkHeader() const;

  Memory& memory_;
  ConsoleAddress table_ = 0;
};

}  // namespace model
