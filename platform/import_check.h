// A module's look at its own import stubs once the loader has linked them. An
// import that no resolver translated is not refused by the loader: its stub
// holds `syscall 0x15` (then a `nop`), and a call returns the "library not
// linked" error, which a function that returns an address hands back as if it
// were one. Every static import is one the module cannot run without (the
// ones it can are looked up at run time: optional_imports.h), so a module
// that finds such a stub names it and stays out of the way.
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

// The one static import a module may run without: the custom firmware's boot
// source (SystemCtrlForKernel 0x053FAC1D) is missing from 5.xx custom
// firmwares, and the menu asks it only on a PSP Go, which never ran those
// (its first system was 5.70); there an unlinked stub's error is simply not
// the Go's 0x50.
inline constexpr char kBootSourceLibrary[] = "SystemCtrlForKernel";
inline constexpr u32 kBootSourceNid = 0x053FAC1D;
inline bool mayStayUnlinked(const char* library, u32 nid) {
  return nid == kBootSourceNid && strcmp(kBootSourceLibrary, library) == 0;
}

// A linked stub starts with a jump; an unlinked one with the syscall.
inline bool isNotLinkedStub(const u32* stub) { return stub[0] == ((kNotLinkedSyscallCode << 6) | 0x0000000C); }

// An entry shorter than this many words would hold the walk in place.
inline constexpr u32 kMinimumImportEntryWords = 5;

// The first import whose stub the loader left unlinked in the import entries
// from `top` to `end`; false when there is none.
inline bool findUnlinkedIn(ConsoleAddress top, ConsoleAddress end, UnlinkedImport& found) {
  for (ConsoleAddress at = top; at + sizeof(ImportEntry) <= end;) {
    const ImportEntry* entry = toPointer<const ImportEntry>(at);
    if (entry->entryWords < kMinimumImportEntryWords) return false;
    const u32* nids = toPointer<const u32>(entry->nidTable);
    for (u32 i = 0; i < entry->functionCount; ++i) {
      if (isNotLinkedStub(toPointer<const u32>(entry->stubs + i * kStubBytes)) &&
          !mayStayUnlinked(toPointer<const char>(entry->libraryName), nids[i])) {
        found = {toPointer<const char>(entry->libraryName), nids[i]};
        return true;
      }
    }
    at += entry->entryWords * 4u;
  }
  return false;
}

// The same for another module that the loader has placed (its record).
inline bool findUnlinkedImportOf(const ModuleRecord& module, UnlinkedImport& found) {
  return findUnlinkedIn(module.importTable, module.importTable + module.importTableSize, found);
}

#if defined(AMBERVALE_CONSOLE)
}  // namespace platform

// The module's own record of its tables (the table generator writes it);
// words 0x2C and 0x30 are the start and end of its import entries.
extern "C" const u32 module_info[];

namespace platform {

// Bytes 0x2C and 0x30 of module_info, as words.
inline constexpr u32 kModuleInfoStubTopWord = 0x2C / 4;
inline constexpr u32 kModuleInfoStubEndWord = 0x30 / 4;

// The first import of this module whose stub the loader left unlinked.
inline bool findUnlinkedImport(UnlinkedImport& found) {
  return findUnlinkedIn(module_info[kModuleInfoStubTopWord], module_info[kModuleInfoStubEndWord], found);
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
