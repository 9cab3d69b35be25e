// The test module as the host build leaves it: linked at 0 and at two other
// bases, packed and checked (tests/console/CMakeLists.txt), plus what tests
// need to take the files apart.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/tools/byte_io.h"
#include "console/tools/elf32.h"
#include "console/tools/prx_format.h"

namespace prx_fixture {

inline constexpr std::uint32_t kAlignedBase = 0x88A40000;
inline constexpr std::uint32_t kCarryBase = 0x88A47FF0;

inline std::string path(const std::string& name) { return std::string(PRX_FIXTURE_DIR) + "/" + name; }
inline prx::Bytes load(const std::string& name) { return prx::readFile(path(name)); }
inline std::string linkedAt(std::uint32_t base) {
  return "test_module_" + prx::hex32(base) + ".elf";
}

// The allocated file bytes of a linked module, from its lowest address.
struct Image {
  std::uint32_t base = 0xFFFFFFFF;
  prx::Bytes bytes;
};

inline Image imageOf(const prx::elf::File& file) {
  Image image;
  std::uint32_t end = 0;
  for (const prx::elf::Section& section : file.sections()) {
    if (section.allocated() && section.size != 0) {
      image.base = std::min(image.base, section.address);
      if (section.type == prx::elf::kSectionProgBits) {
        end = std::max(end, section.address + section.size);
      }
    }
  }
  image.bytes.assign(end - image.base, 0);
  for (const prx::elf::Section& section : file.sections()) {
    if (section.allocated() && section.type == prx::elf::kSectionProgBits) {
      const prx::Bytes content = file.sectionBytes(section);
      std::copy(content.begin(), content.end(), image.bytes.begin() + (section.address - image.base));
    }
  }
  return image;
}

// The one segment of a PRX: its file bytes.
inline prx::Bytes segmentOf(const prx::elf::File& prxFile) {
  const prx::elf::ProgramHeader& segment = prxFile.programHeaders().at(0);
  const auto begin = prxFile.bytes().begin() + segment.offset;
  return prx::Bytes(begin, begin + segment.fileSize);
}

inline std::uint32_t moduleInfoAddress(const prx::elf::File& prxFile) {
  const prx::elf::ProgramHeader& segment = prxFile.programHeaders().at(0);
  return (segment.paddr & 0x1FFFFFFF) - segment.offset;
}

inline const prx::elf::Section& section(const prx::elf::File& file, const std::string& name) {
  const prx::elf::Section* found = file.findSection(name);
  if (found == nullptr) {
    throw prx::ToolError("no section " + name);
  }
  return *found;
}

// File offsets of every loader relocation entry, in table order.
struct RelocationEntry {
  std::uint32_t fileOffset;
  std::uint32_t site;
  std::uint32_t type;
};

inline std::vector<RelocationEntry> relocationEntries(const prx::elf::File& file) {
  std::vector<RelocationEntry> entries;
  for (const prx::elf::Section& section : file.sections()) {
    if (section.type != prx::kSectionPrxRelocations && section.type != prx::elf::kSectionRel) {
      continue;
    }
    for (std::uint32_t at = 0; at + 8 <= section.size; at += 8) {
      const std::uint32_t offset = section.offset + at;
      entries.push_back(RelocationEntry{offset, prx::read32(file.bytes(), offset),
                                        prx::read32(file.bytes(), offset + 4) & 0xFF});
    }
  }
  return entries;
}

}  // namespace prx_fixture
