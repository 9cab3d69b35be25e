#include "menu/core/code_patching.h"

#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/mips.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

// The one diagnostic the menu prints, in the form its users know it by.
constexpr char kMissingModuleMessage[] = "Cannot find module %sn";

bool libraryNamed(ConsoleAddress name, const char* libraryName) {
  return name != 0 && strcmp(platform::toPointer<const char>(name), libraryName) == 0;
}

}  // namespace

CodeAddress findExportByNid(const char* moduleName, const char* libraryName, u32 nid) {
  const platform::ModuleRecord* module = sceKernelFindModuleByName(moduleName);
  if (module == nullptr) {
    kernelPrintf(kMissingModuleMessage, moduleName);
    return 0;
  }
  u32 position = 0;
  while (position < module->exportTableSize) {
    const auto* entry = platform::toPointer<const platform::ExportEntry>(module->exportTable + position);
    // An entry that claims no length would hold the walk in place for ever.
    if (entry->entryWords == 0) break;
    // Advanced before the checks, so that continue moves on to the next entry; the length is in
    // words, so 4 means 16 bytes.
    position += entry->entryWords * 4u;
    if (!libraryNamed(entry->libraryName, libraryName) || entry->functionCount == 0) continue;
    const u32* values = platform::toPointer<const u32>(entry->valueTable);
    // The table holds function NIDs, then variable NIDs, then addresses in the same order: with 3
    // functions and 2 variables, values[1] has its address in values[6].
    const u32 addressesFrom = static_cast<u32>(entry->variableCount) + entry->functionCount;
    for (u32 i = 0; i < entry->functionCount; ++i) {
      if (values[i] == nid) return values[addressesFrom + i];
    }
  }
  return 0;
}

ConsoleAddress findImportByNid(const char* moduleName, const char* libraryName, u32 nid) {
  const platform::ModuleRecord* module = sceKernelFindModuleByName(moduleName);
  if (module == nullptr) return 0;
  u32 position = 0;
  while (position < module->importTableSize) {
    const auto* entry = platform::toPointer<const platform::ImportEntry>(module->importTable + position);
    if (entry->entryWords == 0) break;
    position += entry->entryWords * 4u;
    if (!libraryNamed(entry->libraryName, libraryName) || entry->functionCount == 0) continue;
    const u32* nids = platform::toPointer<const u32>(entry->nidTable);
    for (u32 i = 0; i < entry->functionCount; ++i) {
      if (nids[i] == nid) return entry->stubs + i * platform::kStubBytes;
    }
  }
  return 0;
}

void writeJumpPatch(ConsoleAddress site, CodeAddress target) {
  u32* words = platform::toPointer<u32>(site);
  words[0] = platform::mips::jumpTo(target);
  // The delay slot runs with the jump, so the word left there must do nothing.
  words[1] = platform::mips::kNop;
}

void flushPatchedCode() {
  sceKernelDcacheWritebackAll();
  sceKernelIcacheInvalidateAll();
}

}  // namespace velmora
