// The shipped modules as tests/console/deliverables/CMakeLists.txt leaves
// them: <name>/<name>.elf linked at 0 (and the engine at EMULATED_BASE),
// <name>/<name>.prx packed from it, and the default settings file.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "console/tools/byte_io.h"
#include "console/tools/elf32.h"

namespace deliverables {

inline std::string modulePath(const std::string& name, const std::string& suffix) {
  return std::string(DELIVERABLES_DIR) + "/" + name + "/" + name + suffix;
}
inline prx::Bytes loadPrx(const std::string& name) {
  return prx::readFile(modulePath(name, ".prx"));
}
inline prx::elf::File loadElf(const std::string& name, const std::string& suffix = ".elf") {
  return prx::elf::File(prx::readFile(modulePath(name, suffix)));
}

inline std::optional<prx::elf::Symbol> findSymbol(const prx::elf::File& file,
                                                  const std::string& name) {
  for (const prx::elf::Symbol& symbol : file.symbols()) {
    if (symbol.defined() && symbol.name == name) return symbol;
  }
  return std::nullopt;
}

// `count` bytes at a linked address, from the allocated section holding them;
// empty when no section holds them all.
inline prx::Bytes bytesAt(const prx::elf::File& file, std::uint32_t address, std::uint32_t count) {
  for (const prx::elf::Section& section : file.sections()) {
    if (section.allocated() && section.type == prx::elf::kSectionProgBits &&
        address >= section.address && address + count <= section.address + section.size) {
      const prx::Bytes content = file.sectionBytes(section);
      const auto begin = content.begin() + (address - section.address);
      return prx::Bytes(begin, begin + count);
    }
  }
  return {};
}

}  // namespace deliverables
