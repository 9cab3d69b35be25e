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

// A symbol as the build names it: a plain (C) symbol, or a C++ function by
// its qualified name ("ambervale::pspLsSaveState"), found among the objects'
// definitions by demangling; it must name exactly one function.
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
  // Entry points defined under other names: module_start=ambervale::module_start.
  std::vector<std::pair<std::string, std::string>> entryPoints;
};

struct ModuleTables {
  std::string assembly;
  // Linker-script lines that give module_start (the image's entry) its
  // address when the module defines it under another name; may be empty.
  std::string linkScript;
};

// Parses "NAME:VERSION:ATTRIBUTE" (a library) and "SYMBOL=NID" (a function of
// the library before it), as the build passes them.
ExportedLibrarySpec parseLibrarySpec(const std::string& text);
ExportedFunctionSpec parseFunctionSpec(const std::string& text);
// "NAME=SYMBOL" for an entry point: module_start, module_stop or
// module_reboot_before.
std::pair<std::string, std::string> parseEntryPointSpec(const std::string& text);
std::uint32_t parseNumber(const std::string& text, std::uint32_t maximum, const char* what);

// The tables. Fails when the module lacks module_start, exports a symbol no
// object defines, or names itself in a way the loader cannot hold.
ModuleTables generateModuleTables(const ModuleSpec& module, const ObjectSymbols& symbols);

}  // namespace prx
