// A module's look at its own import stubs once the loader has linked them. An
// import that no resolver translated is not refused by the loader: its stub
// holds `syscall 0x15`, and a call returns the "library not linked" error,
// which a function that returns an address hands back as if it were one. A
// module that finds such a stub names it and stays out of the way.
#pragma once
#include "platform/address.h"
#include "platform/records.h"
#include "platform/sysclib.h"
#include "platform/types.h"

namespace platform {

// The loader's stub for an import it could not link.
inline constexpr u32 kNotLinkedSyscallCode = 0x15;
// What such a stub's call returns.
inline constexpr u32 kLibraryNotLinked = 0x8002013A;

struct UnlinkedImport {
  const char* library;
  u32 nid;
};

#if defined(AMBERVALE_CONSOLE)
}  // namespace platform

// The module's own record of its tables (the table generator writes it);
// words 0x2C and 0x30 are the start and end of its import entries.
extern "C" const u32 module_info[];

namespace platform {

// Bytes 0x2C and 0x30 of module_info, as words.
inline constexpr u32 kModuleInfoStubTopWord = 0x2C / 4;
inline constexpr u32 kModuleInfoStubEndWord = 0x30 / 4;
// An entry shorter than this many words would hold the walk in place.
inline constexpr u32 kMinimumImportEntryWords = 5;

// Imports a module may run without. The custom firmware's boot source
// (SystemCtrlForKernel 0x053FAC1D) is missing from 5.xx custom firmwares, and
// the menu asks it only on a PSP Go, which never ran those (its first system
// was 5.70); there an unlinked stub's error is simply not the Go's 0x50.
struct OptionalImport {
  const char* library;
  u32 nid;
};
inline constexpr OptionalImport kOptionalImports[] = {{"SystemCtrlForKernel", 0x053FAC1D}};

inline bool isOptionalImport(const char* library, u32 nid) {
  for (const OptionalImport& optional : kOptionalImports) {
    if (optional.nid == nid && strcmp(optional.library, library) == 0) return true;
  }
  return false;
}

inline bool isNotLinkedStub(const u32* stub) {
  const u32 notLinked = (kNotLinkedSyscallCode << 6) | 0x0000000C;
  return stub[0] == notLinked || stub[1] == notLinked;
}

// The first import of this module whose stub the loader left unlinked.
inline bool findUnlinkedImport(UnlinkedImport& found) {
  const ConsoleAddress top = module_info[kModuleInfoStubTopWord];
  const ConsoleAddress end = module_info[kModuleInfoStubEndWord];
  for (ConsoleAddress at = top; at + sizeof(ImportEntry) <= end;) {
    const ImportEntry* entry = toPointer<const ImportEntry>(at);
    if (entry->entryWords < kMinimumImportEntryWords) return false;
    const u32* nids = toPointer<const u32>(entry->nidTable);
    for (u32 i = 0; i < entry->functionCount; ++i) {
      const char* library = toPointer<const char>(entry->libraryName);
      if (isNotLinkedStub(toPointer<const u32>(entry->stubs + i * kStubBytes)) &&
          !isOptionalImport(library, nids[i])) {
        found = {library, nids[i]};
        return true;
      }
    }
    at += entry->entryWords * 4u;
  }
  return false;
}
#else
// Modules built for the host call the model's services directly: there are
// no stubs to look at.
inline bool findUnlinkedImport(UnlinkedImport&) { return false; }
#endif

// Prints "<module>: <library> 0x<NID> not linked" through the kernel's printf
// for the first unlinked import; true when there was one.
inline bool reportUnlinkedImport(const char* moduleName) {
  UnlinkedImport unlinked{};
  if (!findUnlinkedImport(unlinked)) return false;
  kernelPrintf("%s: %s 0x%08X not linked\n", moduleName, unlinked.library, unlinked.nid);
  return true;
}

}  // namespace platform
