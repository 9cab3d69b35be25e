// The stick room: what lives on the memory stick and every rule about it,
// shared by the engine, the menu, amberstate and the fuzz targets. The state
// file's header, checksum and origin records and their checks; the slot files'
// names and the save, exchange and delete steps with their recovery and
// journal; the game-identifier rule; the request outcomes and the warning
// texts the menu shows for them. Freestanding and header-light: it uses only
// platform/ and the block codec and header words of engine/suspend/.
//
// The state image as a whole: which memory it captures, where it may lie, and
// the one test of a header that every reader of a state file applies (the
// engine before it loads, the host tool before it expands). The header's
// word layout itself is engine/suspend/image_header.h, which the routines'
// assembly shares. Freestanding: the suspend routines may use it too.
//
//   file/image:  0x000 header (0x100)  0x100 block 1  gap of 1..16  block 2
//                ^ file length = block2Offset + block2Length <= 0x017fff00
#pragma once
#include "engine/suspend/block_codec.h"
#include "engine/suspend/image_header.h"
#include "platform/memory_map.h"
#include "platform/types.h"

namespace ambervale {

// The state image as a whole, whose first 0x100 bytes are this header.
using StateImage = suspend::ImageHeader;

// Block 1 captures main memory, kernel and user, whole.
inline constexpr ConsoleAddress kBlock1Source = platform::kMainMemory;
inline constexpr u32 kBlock1SourceBytes = platform::kMainMemorySize;
// Block 2 captures the top 4 MiB of the upper memory.
inline constexpr u32 kBlock2SourceBytes = 0x00400000;
inline constexpr ConsoleAddress kBlock2Source =
    platform::kUpperMemory + platform::kUpperMemorySize - kBlock2SourceBytes;
// The image is built from the start of the upper memory up to block 2's own
// source, which it must never reach.
inline constexpr ConsoleAddress kSnapshotArea = suspend::kSnapshotAreaAddress;
inline constexpr ConsoleAddress kSnapshotAreaEnd = kBlock2Source;
inline constexpr u32 kSnapshotAreaBytes = kSnapshotAreaEnd - kSnapshotArea;
// A load reads the state file in one read of at most this many bytes: a
// longer image can be built but never read back whole.
inline constexpr u32 kStateFileReadLimit = 0x01800000;
// The kernel hands out partition 9 in steps of this many bytes, and refuses a
// block at a fixed address as large as the free segment it starts: the room a
// load can claim at the snapshot area, in a partition no larger than the read,
// is one step short of it.
inline constexpr u32 kAllocationStep = 256;
// So the longest state file any console can load, and the longest image a
// save may build: every reader of a file's length holds it to this one rule
// (fitsOneLoad).
inline constexpr u32 kLongestLoadableFile = kStateFileReadLimit - kAllocationStep;

// Longest blocks the compressor can write for the two sources.
inline constexpr u32 kMaxBlock1Length = static_cast<u32>(codec::fastlz_bound(kBlock1SourceBytes));
inline constexpr u32 kMaxBlock2Length = static_cast<u32>(codec::fastlz_bound(kBlock2SourceBytes));

static_assert(kBlock2Source == 0x8bc00000);
static_assert(kSnapshotArea == 0x8a000000 && kSnapshotAreaBytes == 0x01c00000);
static_assert(kStateFileReadLimit <= kSnapshotAreaBytes);
static_assert(kLongestLoadableFile == 0x017fff00);
static_assert(suspend::kMagicA == 0xdadadada && suspend::kMagicB == 0x33333333);
static_assert(suspend::kBlock1Offset == sizeof(StateImage));
static_assert(kMaxBlock1Length == 34603008 && kMaxBlock2Length == 4325376);

// Room the snapshot may give each block's compressor so that the image stays
// inside the snapshot area (block 2 lands where block 1 ended).
constexpr u32 block1Capacity() {
  return kSnapshotAreaBytes - suspend::kBlock1Offset;
}
constexpr u32 block2CapacityFor(u32 block2Offset) {
  return block2Offset < kSnapshotAreaBytes ? kSnapshotAreaBytes - block2Offset : 0;
}

// The sizes a check holds an image to: the console's, or smaller ones a test
// or fuzz target builds images of. Every rule scales with them.
struct ImageGeometry {
  u32 block1SourceBytes;
  u32 block2SourceBytes;
  u32 readLimit;  // the longest file a load takes

  constexpr u32 maxBlock1Length() const { return static_cast<u32>(codec::fastlz_bound(static_cast<int>(block1SourceBytes))); }
  constexpr u32 maxBlock2Length() const { return static_cast<u32>(codec::fastlz_bound(static_cast<int>(block2SourceBytes))); }
};
inline constexpr ImageGeometry kConsoleGeometry{kBlock1SourceBytes, kBlock2SourceBytes, kLongestLoadableFile};

// The one rule on a state file's length: whether a load can take a file this
// long. The engine's checks, the menu's listing and amberstate all ask it.
constexpr bool fitsOneLoad(u64 fileLength, const ImageGeometry& geometry = kConsoleGeometry) {
  return fileLength <= geometry.readLimit;
}
static_assert(kConsoleGeometry.maxBlock1Length() == kMaxBlock1Length);

// Why an image is refused, in the order the rules are tested: the header's
// structure (checkImageHeader), then its checksum record and saved words
// (checkStateHeader), then the blocks (checkStateImage).
enum class ImageProblem : u32 {
  kNone = 0,
  kShortFile,          // fewer bytes than a header
  kBadMagic,           // either magic word missing: not a complete image
  kBadBlock1Offset,    // block 1 not right after the header
  kBadBlock1Length,    // 0, or longer than 32 MiB can compress to
  kBadBlock2Offset,    // not (block1Length & ~0xf) + 0x110
  kBadBlock2Length,    // 0, or longer than 4 MiB can compress to
  kTooLongToLoad,      // the file is longer than one load reads
  kLengthMismatch,     // the file is not block2Offset + block2Length long
  kBrokenChecksumRecord,  // neither all zeros nor a version-1 record
  kHeaderChecksum,     // the header's CRC does not match
  kBadSavedArgument,   // not a word-aligned record inside kernel memory
  kBadSavedReturn,     // not a word-aligned address inside kernel memory
  kBadContinuation,    // not where this engine's hooked function goes on
  kBlock1Checksum,     // block 1's CRC does not match
  kBlock2Checksum,
  kBadBlock1,          // block 1 does not expand to exactly its range
  kBadBlock2,
  kNoSavedStack,       // no saved call's sp in kernel memory: written by an engine
                       // that kept none, whose load could not hand it back
};

// The one test of a header's structure against the length of the file (or of
// the bytes read) that holds it. It says nothing about the blocks' contents,
// nor about the checksum record and the saved words (checkStateHeader). The
// marker is not tested: the restore overwrites it and no file is written with
// another value.
constexpr ImageProblem checkImageHeader(const StateImage& header, u32 fileLength,
                                        const ImageGeometry& geometry = kConsoleGeometry) {
  if (fileLength < sizeof(StateImage)) {
    return ImageProblem::kShortFile;
  }
  if (header.magicA != suspend::kMagicA || header.magicB != suspend::kMagicB) {
    return ImageProblem::kBadMagic;
  }
  if (header.block1Offset != suspend::kBlock1Offset) {
    return ImageProblem::kBadBlock1Offset;
  }
  if (header.block1Length == 0 || header.block1Length > geometry.maxBlock1Length()) {
    return ImageProblem::kBadBlock1Length;
  }
  // Both lengths are bounded from here on, so no sum below can wrap.
  if (header.block2Offset != suspend::block2OffsetFor(header.block1Length)) {
    return ImageProblem::kBadBlock2Offset;
  }
  if (header.block2Length == 0 || header.block2Length > geometry.maxBlock2Length()) {
    return ImageProblem::kBadBlock2Length;
  }
  if (!fitsOneLoad(fileLength, geometry)) {
    return ImageProblem::kTooLongToLoad;
  }
  if (header.block2Offset + header.block2Length != fileLength) {
    return ImageProblem::kLengthMismatch;
  }
  return ImageProblem::kNone;
}

// One line for each problem, for tools and logs.
constexpr const char* describeImageProblem(ImageProblem problem) {
  switch (problem) {
    case ImageProblem::kNone: return "valid";
    case ImageProblem::kShortFile: return "shorter than a state image header";
    case ImageProblem::kBadMagic: return "magic words missing: not a complete state image";
    case ImageProblem::kBadBlock1Offset: return "block 1 does not start at 0x100";
    case ImageProblem::kBadBlock1Length: return "block 1 length is 0 or beyond what 32 MiB compresses to";
    case ImageProblem::kBadBlock2Offset: return "block 2 offset breaks the (block1Length & ~0xf) + 0x110 rule";
    case ImageProblem::kBadBlock2Length: return "block 2 length is 0 or beyond what 4 MiB compresses to";
    case ImageProblem::kTooLongToLoad: return "longer than the 25,165,568 bytes (0x017fff00) a load can take";
    case ImageProblem::kLengthMismatch: return "file length is not block2Offset + block2Length";
    case ImageProblem::kBrokenChecksumRecord: return "checksum record damaged (neither empty nor a version 1 record)";
    case ImageProblem::kHeaderChecksum: return "header checksum does not match: the header is damaged";
    case ImageProblem::kBadSavedArgument: return "saved argument is not a word-aligned record in kernel memory";
    case ImageProblem::kBadSavedReturn: return "saved return address is not word-aligned in kernel memory";
    case ImageProblem::kBadContinuation: return "saved continuation is not this engine's: taken on another system";
    case ImageProblem::kBlock1Checksum: return "block 1 checksum does not match: block 1 is damaged";
    case ImageProblem::kBlock2Checksum: return "block 2 checksum does not match: block 2 is damaged";
    case ImageProblem::kBadBlock1: return "block 1 is corrupt: it does not expand to exactly its 32 MiB";
    case ImageProblem::kBadBlock2: return "block 2 is corrupt: it does not expand to exactly its 4 MiB";
    case ImageProblem::kNoSavedStack:
      return "no saved stack pointer: written by an earlier engine, whose load cannot go on safely";
  }
  return "unknown problem";
}

}  // namespace ambervale
