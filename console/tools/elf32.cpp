/*
 * Parses a 32-bit little-endian MIPS ELF image into header, segment, section and symbol records.
 * The constructor takes the bytes and runs four steps in a fixed order: the header supplies the
 * table offsets and counts, and the symbol step needs the sections already loaded. A malformed
 * table throws ToolError, so no half-parsed object is left behind. Later lookups work on these
 * records and the retained bytes.
 */
#include "console/tools/elf32.h"

namespace prx::elf {

namespace {
constexpr std::uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
}  // namespace

File::File(Bytes bytes) : bytes_(std::move(bytes)) {
  readHeader();
  readProgramHeaders();
  readSections();
  readSymbols();
}

void File::readHeader() {
  // This one check covers the direct indexing below and each header field, the last of which ends
  // at byte 52.
  if (bytes_.size() < kHeaderSize) {
    throw ToolError("not an ELF file: shorter than its header");
  }
  for (int i = 0; i < 4; ++i) {
    if (bytes_[i] != kMagic[i]) {
      throw ToolError("not an ELF file: bad magic");
    }
  }
  // Must precede the field reads: the offsets below are those of the 32-bit layout, and read16 and
  // read32 assume little-endian order.
  if (bytes_[4] != kClass32 || bytes_[5] != kLittleEndian) {
    throw ToolError("not a 32-bit little-endian ELF file");
  }
  header_.type = read16(bytes_, 16);
  header_.machine = read16(bytes_, 18);
  header_.version = read32(bytes_, 20);
  header_.entry = read32(bytes_, 24);
  header_.programHeaderOffset = read32(bytes_, 28);
  header_.sectionHeaderOffset = read32(bytes_, 32);
  header_.flags = read32(bytes_, 36);
  header_.programHeaderCount = read16(bytes_, 44);
  header_.sectionCount = read16(bytes_, 48);
  header_.sectionNameIndex = read16(bytes_, 50);
  if (header_.machine != kMachineMips) {
    throw ToolError("not a MIPS ELF file (machine " + std::to_string(header_.machine) + ")");
  }
  // The entry size matters only when there are entries, so a file without the table may hold any
  // value here. The section check below works the same way.
  if (header_.programHeaderCount != 0 && read16(bytes_, 42) != kProgramHeaderSize) {
    throw ToolError("program header entries are not 32 bytes");
  }
  if (header_.sectionCount != 0 && read16(bytes_, 46) != kSectionHeaderSize) {
    throw ToolError("section header entries are not 40 bytes");
  }
}

void File::readProgramHeaders() {
  const std::uint64_t base = header_.programHeaderOffset;
  // The count is widened to 64 bits before multiplying. Even with a count of zero, the table
  // offset must not lie beyond the end of the file.
  requireRange(bytes_, base, std::uint64_t{header_.programHeaderCount} * kProgramHeaderSize,
               "the program header table");
  for (std::uint32_t i = 0; i < header_.programHeaderCount; ++i) {
    const std::uint64_t at = base + i * kProgramHeaderSize;
    ProgramHeader program;
    program.type = read32(bytes_, at);
    program.offset = read32(bytes_, at + 4);
    program.vaddr = read32(bytes_, at + 8);
    program.paddr = read32(bytes_, at + 12);
    program.fileSize = read32(bytes_, at + 16);
    program.memorySize = read32(bytes_, at + 20);
    program.flags = read32(bytes_, at + 24);
    program.align = read32(bytes_, at + 28);
    // Only the file size is checked; the memory size may be larger, since zero-filled data takes
    // no room in the file.
    requireRange(bytes_, program.offset, program.fileSize, "a program segment");
    programs_.push_back(program);
  }
}

void File::readSections() {
  if (header_.sectionCount == 0) {
    return;
  }
  const std::uint64_t base = header_.sectionHeaderOffset;
  requireRange(bytes_, base, std::uint64_t{header_.sectionCount} * kSectionHeaderSize,
               "the section header table");
  for (std::uint32_t i = 0; i < header_.sectionCount; ++i) {
    const std::uint64_t at = base + i * kSectionHeaderSize;
    Section section;
    section.nameOffset = read32(bytes_, at);
    section.type = read32(bytes_, at + 4);
    section.flags = read32(bytes_, at + 8);
    section.address = read32(bytes_, at + 12);
    section.offset = read32(bytes_, at + 16);
    section.size = read32(bytes_, at + 20);
    section.link = read32(bytes_, at + 24);
    section.info = read32(bytes_, at + 28);
    section.align = read32(bytes_, at + 32);
    section.entrySize = read32(bytes_, at + 36);
    // NOBITS and null sections occupy no file bytes, so their offset and size are not held to the
    // file's bounds.
    if (section.hasFileBytes()) {
      requireRange(bytes_, section.offset, section.size, "a section");
    }
    sections_.push_back(section);
  }
  if (header_.sectionNameIndex >= sections_.size()) {
    throw ToolError("the section name table index is out of range");
  }
  // This reference stays valid through the naming loop because sections_ no longer grows.
  const Section& names = sections_[header_.sectionNameIndex];
  if (names.type != kSectionStringTable) {
    throw ToolError("the section name table is not a string table");
  }
  // Names need a second pass because the name table is itself a section and may come after those
  // it names.
  for (Section& section : sections_) {
    if (section.nameOffset >= names.size) {
      throw ToolError("a section name lies outside the section name table");
    }
    // The limit is the end of the name table, so an unterminated last name fails instead of
    // running into the bytes that follow.
    section.name = readCString(bytes_, std::uint64_t{names.offset} + section.nameOffset,
                               std::uint64_t{names.offset} + names.size, "a section name");
  }
}

void File::readSymbols() {
  const Section* table = nullptr;
  for (const Section& section : sections_) {
    if (section.type == kSectionSymbolTable) {
      // The first symbol table wins; any later one is ignored.
      table = &section;
      break;
    }
  }
  if (table == nullptr) {
    return;
  }
  if (table->link >= sections_.size() || sections_[table->link].type != kSectionStringTable) {
    throw ToolError("the symbol table has no string table");
  }
  const Section& strings = sections_[table->link];
  // Division drops a trailing partial entry: a size of 40 gives 2 symbols.
  const std::uint32_t count = table->size / kSymbolSize;
  symbols_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = std::uint64_t{table->offset} + i * kSymbolSize;
    Symbol symbol;
    const std::uint32_t nameOffset = read32(bytes_, at);
    symbol.value = read32(bytes_, at + 4);
    symbol.size = read32(bytes_, at + 8);
    // Direct indexing relies on readSections having checked this section's range and on count
    // covering whole entries only.
    const std::uint8_t info = bytes_[at + 12];
    // One byte packs two fields: 0x12 means binding 1 (global) and type 2.
    symbol.binding = info >> 4;
    symbol.type = info & 0xF;
    symbol.section = read16(bytes_, at + 14);
    // Offset 0 is let through even for an empty string table, where the symbol simply keeps an
    // empty name.
    if (nameOffset >= strings.size && nameOffset != 0) {
      throw ToolError("a symbol name lies outside the string table");
    }
    if (strings.size != 0) {
      symbol.name = readCString(bytes_, std::uint64_t{strings.offset} + nameOffset,
                                std::uint64_t{strings.offset} + strings.size, "a symbol name");
    }
    symbols_.push_back(symbol);
  }
}

const Section* File::findSection(const std::string& name) const {
  for (const Section& section : sections_) {
    if (section.name == name) {
      return &section;
    }
  }
  return nullptr;
}

// The section must come from this File: its range was checked against these bytes at parse time
// and is not checked again here.
Bytes File::sectionBytes(const Section& section) const {
  if (!section.hasFileBytes()) {
    return {};
  }
  const auto begin = bytes_.begin() + section.offset;
  return Bytes(begin, begin + section.size);
}

// The section type is not tested, so the caller must pass a REL section; entries are read as
// 8-byte pairs, and a size of 20 gives 2.
std::vector<Rel> File::relocations(const Section& section) const {
  std::vector<Rel> entries;
  const std::uint32_t count = section.size / kRelSize;
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = std::uint64_t{section.offset} + i * kRelSize;
    entries.push_back(Rel{read32(bytes_, at), read32(bytes_, at + 4)});
  }
  return entries;
}

}  // namespace prx::elf
