// Reads a PRX as the console's loader would and verifies what the loader and
// the custom firmware rely on: the module info reached through the first
// program header, the export and import tables walked by their length fields,
// every import known to platform/imports.def with its stub header word and
// `jr ra; nop` stub, relocations of accepted types at sites inside the image,
// HI16 runs completed by a LO16, every table pointer relocated and no NID or
// stub word relocated, and code made only of instructions the console runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/tools/byte_io.h"

namespace prx {

struct CheckedExport {
  std::string library;  // empty for the module's own syslib entry
  std::uint16_t attribute = 0;
  std::vector<std::uint32_t> nids;
  std::vector<std::uint32_t> addresses;
};

struct CheckedImport {
  std::string library;
  std::uint32_t stubHeaderWord = 0;
  std::vector<std::uint32_t> nids;
};

struct PrxCheck {
  std::string moduleName;
  std::uint16_t attribute = 0;
  std::uint32_t fileSize = 0;    // the image's bytes in the file
  std::uint32_t memorySize = 0;  // with .bss
  std::uint32_t codeWords = 0;
  std::uint32_t relocationCount = 0;
  std::vector<CheckedExport> exports;
  std::vector<CheckedImport> imports;
  std::vector<std::string> report;    // what was found, one line each
  std::vector<std::string> problems;  // what is wrong, one line each

  bool ok() const { return problems.empty(); }
};

PrxCheck checkPrx(const Bytes& file);

}  // namespace prx
