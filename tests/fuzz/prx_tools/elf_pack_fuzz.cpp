// The packer and the table generator read linked modules and objects: any
// bytes are packed, or refused with a ToolError, never a crash. What the packer
// produces must pass the checker's reading without a crash too.
#include <cstddef>
#include <cstdint>

#include "console/tools/elf32.h"
#include "console/tools/object_symbols.h"
#include "console/tools/prx_checker.h"
#include "console/tools/prx_packer.h"
#include "console/tools/tool_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const prx::Bytes bytes(data, data + size);
  try {
    prx::ObjectSymbols symbols;
    prx::collectObjectSymbols(bytes, "input", symbols);
  } catch (const prx::ToolError&) {
  }
  try {
    const prx::elf::File file(bytes);
    const prx::Bytes packed = prx::packModule(file);
    (void)prx::checkPrx(packed);
  } catch (const prx::ToolError&) {
  }
  return 0;
}
