/*
 * Keeps one fixed-size record per descriptor number in emulated memory, behind a header that
 * identifies the table. A number maps straight to its slot, so nothing is searched or allocated
 * after construction. put() and find() check the header first, and find() also checks the record,
 * because a restore can replace the memory beneath this object. The object itself holds only the
 * table's address.
 */
#include "model/io/descriptor_records.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "model/fail.h"
#include "model/io/io.h"
#include "model/kernel/record_table_header.h"
#include "model/memory/memory.h"

namespace model {
namespace {

// "IOFT": the table's header, so that memory that is not the table is told.
constexpr u32 kTableMagic = 0x54464f49;
// The record layout of descriptor_records.h; a change of it changes this.
constexpr u32 kTableVersion = 1;

constexpr RecordTableHeader kHeader{kTableMagic, kTableVersion, kMaxDescriptors, sizeof(DescriptorRecord)};

struct TableHeader {
  RecordTableHeader head;
  u32 spare[12];
};
// Records start right after the header, so its size is part of the layout that recordAddress()
// relies on.
static_assert(sizeof(TableHeader) == 64);

constexpr u32 kPageBytes = 4096;
// Whole pages, so that what the model reserves after the table keeps its
// place within a page.
constexpr u32 kTableBytes =
    (sizeof(TableHeader) + kMaxDescriptors * sizeof(DescriptorRecord) + kPageBytes - 1) / kPageBytes * kPageBytes;

bool knownKind(DescriptorKind kind) {
  return kind == DescriptorKind::HostFile || kind == DescriptorKind::DiscFile || kind == DescriptorKind::RawDisc ||
         kind == DescriptorKind::Folder;
}

}  // namespace

DescriptorRecords::DescriptorRecords(Memory& memory) : memory_(memory) {
  table_ = memory_.reserve(kTableBytes, 4, "I/O manager: descriptor records");
  TableHeader header{};
  header.head = kHeader;
  std::memcpy(memory_.bytes(table_, sizeof header), &header, sizeof header);
}

// Each record is 32 + 1024 = 1056 bytes, so kFirstDescriptor + 2 lies 64 + 2112 = 2176 bytes into
// the table. A number outside the table fails the run, before it can reach other memory.
ConsoleAddress DescriptorRecords::recordAddress(SceUID fd) const {
  if (fd < kFirstDescriptor || fd >= kFirstDescriptor + static_cast<SceUID>(kMaxDescriptors)) {
    fail("descriptor " + std::to_string(fd) + " has no record in the I/O manager's table");
  }
  return table_ + sizeof(TableHeader) + static_cast<u32>(fd - kFirstDescriptor) * sizeof(DescriptorRecord);
}

ConsoleAddress DescriptorRecords::addressOf(SceUID fd) const {
  // The same range test as in recordAddress(), made first so that a foreign number yields 0 and
  // does not fail the run.
  if (fd < kFirstDescriptor || fd >= kFirstDescriptor + static_cast<SceUID>(kMaxDescriptors)) return 0;
  return recordAddress(fd);
}

void DescriptorRecords::checkHeader() const {
  checkRecordTableHeader(memory_, table_, kHeader, "the I/O manager's descriptor table");
}

// The record's own fd chooses the slot, so it must be filled in before the call.
void DescriptorRecords::put(const DescriptorRecord& record) {
  checkHeader();
  std::memcpy(memory_.bytes(recordAddress(record.fd), sizeof record), &record, sizeof record);
}

void DescriptorRecords::clear(SceUID fd) {
  // Zeroing the whole slot sets its fd to 0, which marks it free, and leaves no old path behind in
  // the image.
  std::memset(memory_.bytes(recordAddress(fd), sizeof(DescriptorRecord)), 0, sizeof(DescriptorRecord));
}

void DescriptorRecords::setPosition(SceUID fd, u64 position) {
  const ConsoleAddress at = recordAddress(fd);
  // The record holds the position as two words: 0x100000005 is stored as low 5 and high 1, and
  // position() joins them again.
  memory_.write32(at + static_cast<u32>(offsetof(DescriptorRecord, positionLow)), static_cast<u32>(position));
  memory_.write32(at + static_cast<u32>(offsetof(DescriptorRecord, positionHigh)), static_cast<u32>(position >> 32));
}

std::optional<DescriptorRecord> DescriptorRecords::find(SceUID fd) const {
  checkHeader();
  const ConsoleAddress at = recordAddress(fd);
  DescriptorRecord record;
  std::memcpy(&record, memory_.bytes(at, sizeof record), sizeof record);
  // This must come before the other checks: a cleared slot also has kind 0, which knownKind()
  // would reject.
  if (record.fd == 0) return std::nullopt;
  const std::string where = "the descriptor record at " + hexWord(at);
  if (record.fd != fd) fail(where + " holds descriptor " + std::to_string(record.fd) + ", not its own " + std::to_string(fd));
  if (!knownKind(record.kind)) fail(where + " (descriptor " + std::to_string(fd) + ") has an unknown kind " +
                                    std::to_string(static_cast<u32>(record.kind)));
  // The search is bounded by the array, so callers can read the returned path as a C string.
  if (std::memchr(record.path, 0, sizeof record.path) == nullptr) {
    fail(where + " (descriptor " + std::to_string(fd) + ") has no terminated path");
  }
  return record;
}

}  // namespace model
