// The header a kernel table of fixed-size records starts with (the memory
// manager's blocks, the I/O manager's descriptors): a magic word naming the
// table, its layout's version, its number of slots and a record's size. A
// restore of memory that holds another layout, or that overwrote the table,
// is refused by name rather than read wrongly.
#pragma once
#include <string>

#include "platform/types.h"

namespace model {

class Memory;

struct RecordTableHeader {
  u32 magic;
  u32 version;
  u32 capacity;     // slots
  u32 recordBytes;  // one record
};
static_assert(sizeof(RecordTableHeader) == 16);

// Fails the run naming the table (`name`, e.g. "the memory manager's block
// table") when the header at `table` is not `expected`.
void checkRecordTableHeader(Memory& memory, ConsoleAddress table, const RecordTableHeader& expected,
                            const std::string& name);

}  // namespace model
