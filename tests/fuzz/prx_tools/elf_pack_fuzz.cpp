// The packer and the table generator read linked modules and objects: any
// bytes are packed, or refused with a ToolError, never a crash. What the packer
// packs, the checker must accept in everything the packer decides: the file's
// layout, the segment, the sections, the relocations and the module info. The
// rest (export and import tables, instructions, the values relocated words
// hold) the packer carries over from its input as they are, and the checker
// may refuse them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/tools/elf32.h"
#include "console/tools/object_symbols.h"
#include "console/tools/prx_checker.h"
#include "console/tools/prx_packer.h"
#include "console/tools/tool_error.h"

namespace {

// Problems about what the input itself holds, by the start of their line.
const char* const kCarriedOver[] = {
    "export entry",     "the syslib",        "exported ",          "module_sdk_version", "module_info is exported",
    "expected one syslib", "the export entries", "the export range", "the import range", "import entry",
    "imports ",          "import of ",         "stub ",              "the import entries", "the table pointer",
    "the word at",       "instruction ",       "code section",       "an export library name", "an import library name",
    "the value table",
};

bool carriedOver(const std::string& problem) {
  for (const char* start : kCarriedOver) {
    if (problem.rfind(start, 0) == 0) return true;
  }
  // Relocated words whose values point elsewhere: data and code of the input.
  return problem.find(": R_MIPS_32 at ") != std::string::npos || problem.find(": jump at ") != std::string::npos ||
         problem.find(" more refused instructions") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const prx::Bytes bytes(data, data + size);
  try {
    prx::ObjectSymbols symbols;
    prx::collectObjectSymbols(bytes, "input", symbols);
  } catch (const prx::ToolError&) {
  }
  prx::Bytes packed;
  try {
    const prx::elf::File file(bytes);
    packed = prx::packModule(file);
  } catch (const prx::ToolError&) {
    return 0;
  }
  const prx::PrxCheck check = prx::checkPrx(packed);
  for (const std::string& problem : check.problems) {
    if (!carriedOver(problem)) {
      std::fprintf(stderr, "packed, but the checker refuses: %s\n", problem.c_str());
      std::abort();
    }
  }
  return 0;
}
