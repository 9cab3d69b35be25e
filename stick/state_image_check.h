// The checks an image must pass before a load may expand it over memory, in
// the one order every reader applies (the engine before a load and after its
// read, amberstate, the fuzz targets):
//
//   1. the header's structure against the file's length (checkImageHeader);
//   2. the checksum record: empty (a file from before checksums), or the
//      header's CRC matches;
//   3. the saved words fit this engine: the argument a word-aligned record in
//      kernel memory, the return address word-aligned in kernel memory, the
//      continuation this engine's own (a file taken on another system
//      version or console goes on elsewhere), the saved sp word-aligned in
//      kernel memory (a file of an earlier engine has none);
//   4. with a checksum record, both blocks' CRCs match;
//   5. both blocks expand to exactly their ranges (validated, nothing written).
//
// Steps 1 to 3 need only the header; a damaged byte anywhere in a stamped file
// is refused at step 2 or 4, before any block is even decoded.
// Freestanding: no console or library service.
#pragma once
#include "stick/state_image.h"
#include "platform/types.h"

namespace ambervale {

// The kernel's own partitions, below the user partition: the power service's
// code, its stack and the record it is handed all lie there.
inline constexpr ConsoleAddress kKernelMemory = 0x88000000;
inline constexpr ConsoleAddress kKernelMemoryEnd = 0x88800000;

// A continuation of 0 says "any word-aligned kernel address": a host tool that
// is not told which console the file is for cannot know the exact one.
inline constexpr CodeAddress kAnyContinuation = 0;

// Steps 1 to 3 on a header read from a file `fileLength` bytes long.
ImageProblem checkStateHeader(const StateImage& header, u32 fileLength, CodeAddress continuation,
                              const ImageGeometry& geometry = kConsoleGeometry);

// Steps 1 to 5 on a whole image of `length` bytes at `image`.
ImageProblem checkStateImage(const u8* image, u32 length, CodeAddress continuation,
                             const ImageGeometry& geometry = kConsoleGeometry);

}  // namespace ambervale
