// Writes the assembly of a module's loader tables: the module info record,
// the export entries (the module's own syslib entry and its named libraries)
// and the import entries with their NID tables and 8-byte stubs, for the
// kernel functions the module's objects leave undefined.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/tools/object_symbols.h"

namespace prx {

struct ExportedFunctionSpec {
  std::string symbol;
  std::uint32_t nid = 0;
};

struct ExportedLibrarySpec {
  std::string name;
  std::uint16_t version = 0;
  std::uint16_t attribute = 0;
  std::vector<ExportedFunctionSpec> functions;
};

struct ModuleSpec {
  std::string name;
  std::uint8_t versionMajor = 1;
  std::uint8_t versionMinor = 0;
  std::uint16_t attribute = 0;
  std::vector<ExportedLibrarySpec> libraries;
};

// Parses "NAME:VERSION:ATTRIBUTE" (a library) and "SYMBOL=NID" (a function of
// the library before it), as the build passes them.
ExportedLibrarySpec parseLibrarySpec(const std::string& text);
ExportedFunctionSpec parseFunctionSpec(const std::string& text);
std::uint32_t parseNumber(const std::string& text, std::uint32_t maximum, const char* what);

// The assembly text. Fails when the module lacks module_start, exports a
// symbol no object defines, or names itself in a way the loader cannot hold.
std::string generateModuleTables(const ModuleSpec& module, const ObjectSymbols& symbols);

}  // namespace prx
