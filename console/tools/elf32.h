// The parts of 32-bit little-endian MIPS ELF files the console tools read and
// write: the header, program headers, sections, symbols and REL relocations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/tools/byte_io.h"

namespace prx::elf {

inline constexpr std::uint32_t kHeaderSize = 52;
inline constexpr std::uint32_t kProgramHeaderSize = 32;
inline constexpr std::uint32_t kSectionHeaderSize = 40;
inline constexpr std::uint32_t kSymbolSize = 16;
inline constexpr std::uint32_t kRelSize = 8;

inline constexpr std::uint8_t kClass32 = 1;
inline constexpr std::uint8_t kLittleEndian = 1;
inline constexpr std::uint16_t kMachineMips = 8;

inline constexpr std::uint16_t kTypeRelocatable = 1;
inline constexpr std::uint16_t kTypeExecutable = 2;

inline constexpr std::uint32_t kProgramLoad = 1;

inline constexpr std::uint32_t kSectionNull = 0;
inline constexpr std::uint32_t kSectionProgBits = 1;
inline constexpr std::uint32_t kSectionSymbolTable = 2;
inline constexpr std::uint32_t kSectionStringTable = 3;
inline constexpr std::uint32_t kSectionRela = 4;
inline constexpr std::uint32_t kSectionNoBits = 8;
inline constexpr std::uint32_t kSectionRel = 9;

inline constexpr std::uint32_t kFlagWrite = 0x1;
inline constexpr std::uint32_t kFlagAlloc = 0x2;
inline constexpr std::uint32_t kFlagExecute = 0x4;

inline constexpr std::uint16_t kSymbolUndefined = 0;
inline constexpr std::uint16_t kSymbolAbsolute = 0xFFF1;
inline constexpr std::uint16_t kSymbolCommon = 0xFFF2;
inline constexpr std::uint8_t kBindLocal = 0;
inline constexpr std::uint8_t kBindGlobal = 1;
inline constexpr std::uint8_t kBindWeak = 2;
inline constexpr std::uint8_t kSymbolTypeSection = 3;

struct Header {
  std::uint16_t type = 0;
  std::uint16_t machine = 0;
  std::uint32_t version = 0;
  std::uint32_t entry = 0;
  std::uint32_t programHeaderOffset = 0;
  std::uint32_t sectionHeaderOffset = 0;
  std::uint32_t flags = 0;
  std::uint16_t programHeaderCount = 0;
  std::uint16_t sectionCount = 0;
  std::uint16_t sectionNameIndex = 0;
};

struct ProgramHeader {
  std::uint32_t type = 0;
  std::uint32_t offset = 0;
  std::uint32_t vaddr = 0;
  std::uint32_t paddr = 0;
  std::uint32_t fileSize = 0;
  std::uint32_t memorySize = 0;
  std::uint32_t flags = 0;
  std::uint32_t align = 0;
};

struct Section {
  std::string name;
  std::uint32_t nameOffset = 0;
  std::uint32_t type = 0;
  std::uint32_t flags = 0;
  std::uint32_t address = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t link = 0;
  std::uint32_t info = 0;
  std::uint32_t align = 0;
  std::uint32_t entrySize = 0;

  bool allocated() const { return (flags & kFlagAlloc) != 0; }
  bool hasFileBytes() const { return type != kSectionNoBits && type != kSectionNull; }
};

struct Symbol {
  std::string name;
  std::uint32_t value = 0;
  std::uint32_t size = 0;
  std::uint8_t binding = 0;
  std::uint8_t type = 0;
  std::uint16_t section = 0;

  bool defined() const { return section != kSymbolUndefined; }
};

struct Rel {
  std::uint32_t offset = 0;
  std::uint32_t info = 0;

  std::uint32_t type() const { return info & 0xFF; }
  std::uint32_t symbol() const { return info >> 8; }
};

// A parsed file. Every offset and size in it has been checked against the
// file's bytes, so the accessors below cannot read outside them.
class File {
 public:
  explicit File(Bytes bytes);

  const Bytes& bytes() const { return bytes_; }
  const Header& header() const { return header_; }
  const std::vector<ProgramHeader>& programHeaders() const { return programs_; }
  const std::vector<Section>& sections() const { return sections_; }

  // The section of that name, or null.
  const Section* findSection(const std::string& name) const;
  // The file bytes of a section (empty for NOBITS).
  Bytes sectionBytes(const Section& section) const;
  // The symbols of the (one) symbol table; empty when there is none.
  const std::vector<Symbol>& symbols() const { return symbols_; }
  // The entries of a relocation section (REL layout: offset, info).
  std::vector<Rel> relocations(const Section& section) const;

 private:
  Bytes bytes_;
  Header header_;
  std::vector<ProgramHeader> programs_;
  std::vector<Section> sections_;
  std::vector<Symbol> symbols_;

  void readHeader();
  void readProgramHeaders();
  void readSections();
  void readSymbols();
};

}  // namespace prx::elf
