#include "console/tools/import_table.h"

namespace prx {

namespace {

std::vector<ImportedLibrary> buildTable() {
  std::vector<ImportedLibrary> libraries;
  auto library = [&](const char* name) -> ImportedLibrary& {
    for (ImportedLibrary& entry : libraries) {
      if (entry.name == name) {
        return entry;
      }
    }
    return libraries.emplace_back(ImportedLibrary{name, 0, {}});
  };
#define PLATFORM_LIBRARY(name, word) library(#name).stubHeaderWord = (word);
#define PLATFORM_IMPORT(lib, function, nid) \
  library(#lib).functions.push_back(ImportedFunction{#lib, #function, (nid)});
// Looked up at run time: no stub, and a module that calls one directly is
// refused (its symbol is in no library).
#define PLATFORM_OPTIONAL(lib, function, nid, module, n500, n620, n635, n660)
#include "platform/imports.def"
#undef PLATFORM_LIBRARY
#undef PLATFORM_IMPORT
#undef PLATFORM_OPTIONAL
// A game's user-mode libraries, under the same function names as their
// kernel twins: which of the two a module gets depends on its mode.
#define PLATFORM_USER_LIBRARY(name, word) library(#name).stubHeaderWord = (word);
#define PLATFORM_USER_IMPORT(lib, function, nid) \
  library(#lib).functions.push_back(ImportedFunction{#lib, #function, (nid)});
#include "platform/user_imports.def"
#undef PLATFORM_USER_LIBRARY
#undef PLATFORM_USER_IMPORT
  return libraries;
}

}  // namespace

const std::vector<ImportedLibrary>& importTable() {
  static const std::vector<ImportedLibrary> table = buildTable();
  return table;
}

const ImportedLibrary* findImportedLibrary(const std::string& name) {
  for (const ImportedLibrary& library : importTable()) {
    if (library.name == name) {
      return &library;
    }
  }
  return nullptr;
}

// The NID is compared only within the named library; an unknown library and an unknown NID both
// give null.
const ImportedFunction* findImportByNid(const std::string& library, std::uint32_t nid) {
  const ImportedLibrary* entry = findImportedLibrary(library);
  if (entry == nullptr) {
    return nullptr;
  }
  for (const ImportedFunction& function : entry->functions) {
    if (function.nid == nid) {
      return &function;
    }
  }
  return nullptr;
}

}  // namespace prx
