// Finding functions in other modules by library name and NID, and writing
// the jumps that redirect them.
#pragma once
#include "platform/types.h"

namespace velmora {

// The address of a function that `moduleName` exports in `libraryName` under
// `nid` (its functions only, not its variables), or 0. A missing module is
// reported through the kernel's printf.
CodeAddress findExportByNid(const char* moduleName, const char* libraryName, u32 nid);
// The address of the 8-byte import stub through which `moduleName` calls
// `libraryName`'s function `nid`, or 0.
ConsoleAddress findImportByNid(const char* moduleName, const char* libraryName, u32 nid);

// Writes a jump to `target` and a no-op for its delay slot at `site`. The
// caller flushes (flushPatchedCode) once all of its words are written.
void writeJumpPatch(ConsoleAddress site, CodeAddress target);
// Makes written instruction words take effect: data cache written back, then
// the instruction cache cleared.
void flushPatchedCode();

}  // namespace velmora
