#include "engine/hook_sites.h"

#include "platform/address.h"
#include "platform/cfw.h"
#include "platform/memory_map.h"
#include "platform/kernel.h"
#include "platform/mips.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace ambervale {
namespace {

// The power service that carries out the suspend, and its function whose entry
// the engine takes over.
constexpr char kPowerService[] = "scePower_Service";

// A stub's jump turned back into its target (the loader writes j target):
// clearing bit 27 turns the j opcode 000010 into 0, the kernel segment bit is
// added back.
constexpr u32 kStubJumpOpcodeClear = 0xf7ffffff;

u32 wordAt(ConsoleAddress address) { return *platform::toPointer<u32>(address); }

}  // namespace

ConsoleAddress scanForPowerHookSite(ConsoleAddress text, u32 size) {
  const ConsoleAddress end = text + (size & ~3u);
  for (ConsoleAddress marker = text; marker < end; marker += 4) {
    if (wordAt(marker) != platform::mips::kLoadFirstArgumentWord) continue;
    // The nearest stack-lowering word before the marker opens its function.
    for (ConsoleAddress site = marker; site > text;) {
      site -= 4;
      if (wordAt(site) == platform::mips::kLowerStackBy16) return site;
    }
  }
  return 0;
}

ConsoleAddress FindPowerHookSite() {
  const platform::ModuleRecord* power = sceKernelFindModuleByName(kPowerService);
  if (power == nullptr) return 0;
  return scanForPowerHookSite(power->textAddress, power->textSize);
}

ConsoleAddress FindImportStub(const char* exporter, const char* exportLibrary, u32 nid,
                              const char* importer, const char* library) {
  const u32 function = cfwFindFunction(exporter, exportLibrary, nid);
  if (function == 0) return 0;
  const platform::ModuleRecord* module = sceKernelFindModuleByName(importer);
  if (module == nullptr) return 0;

  u32 offset = 0;
  while (offset < module->importTableSize) {
    const auto* entry = platform::toPointer<platform::ImportEntry>(module->importTable + offset);
    const u32 step = static_cast<u32>(entry->entryWords) * 4;
    if (entry->libraryName != 0 &&
        strcmp(platform::toPointer<const char>(entry->libraryName), library) == 0) {
      for (u32 i = 0; i < entry->functionCount; ++i) {
        const ConsoleAddress stub = entry->stubs + i * platform::kStubBytes;
        const u32 target = ((wordAt(stub) & kStubJumpOpcodeClear) << 2) | platform::kKernelSegmentBit;
        if (target == function) return stub;
      }
      return 0;  // only the first entry of that name is searched
    }
    if (step == 0) return 0;  // a broken table must not hold the walk forever
    offset += step;
  }
  return 0;
}

}  // namespace ambervale
