/*
 * Copies the header out of simulated memory and ends the run when one of its four words differs
 * from what the caller expects.
 */
#include "model/kernel/record_table_header.h"

#include <cstring>

#include "model/fail.h"
#include "model/memory/memory.h"

namespace model {

void checkRecordTableHeader(Memory& memory, ConsoleAddress table, const RecordTableHeader& expected,
                            const std::string& name) {
  RecordTableHeader header;
  // Copied by value, so the check and the message read one snapshot, whatever the table's
  // alignment.
  std::memcpy(&header, memory.bytes(table, sizeof header), sizeof header);
  if (header.magic != expected.magic || header.version != expected.version || header.capacity != expected.capacity ||
      header.recordBytes != expected.recordBytes) {
    fail(name + " at " + hexWord(table) + " is not in kernel memory any more (magic " + hexWord(header.magic) +
         ", version " + std::to_string(header.version) + ")");
  }
}

}  // namespace model
