// platform/imports.def and platform/user_imports.def as data: every library
// a kernel module or a user-mode game may import, its stub header word, and
// every function with its classic NID. The stub generator and the checker read
// the table from here, so a module can import only what the table names and
// the model serves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace prx {

struct ImportedFunction {
  std::string library;
  std::string function;
  std::uint32_t nid;
};

struct ImportedLibrary {
  std::string name;
  // Import entry bytes 4-7: (attribute << 16) | version.
  std::uint32_t stubHeaderWord;
  std::vector<ImportedFunction> functions;

  std::uint16_t attribute() const { return static_cast<std::uint16_t>(stubHeaderWord >> 16); }
  // A syscall library of user mode (platform/user_imports.def).
  bool userMode() const { return (attribute() & 0x4000) != 0; }
};

// Exports with this attribute bit are system calls for user mode; a kernel
// module's stub can never be linked to them.
inline constexpr std::uint16_t kSyscallExportAttribute = 0x4000;

const std::vector<ImportedLibrary>& importTable();
const ImportedLibrary* findImportedLibrary(const std::string& name);
const ImportedFunction* findImportByNid(const std::string& library, std::uint32_t nid);

}  // namespace prx
