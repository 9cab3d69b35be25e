// The state image's header as the two suspend-time routines write and read it.
// All words are little-endian 32-bit words at the start of the snapshot area;
// a state file is the image's first block2Offset + block2Length bytes.
//
//   0x00 magicA        0xdadadada  } written last, and only for an image that
//   0x04 magicB        0x33333333  } is complete and can be read back whole
//   0x08 marker        3; 0xffffffff in memory once a restore has begun
//   0x0c block1Offset  0x100 (block 1 follows the header)
//   0x10 block1Length  compressed length of block 1
//   0x14 block2Offset  (block1Length & ~0xf) + 0x110: 1 to 16 bytes past block 1
//   0x18 block2Length  compressed length of block 2
//   0x1c savedArgument   } the hooked power-service call's a0, ra and the
//   0x20 savedReturn     } address it goes on at, stored by the save
//   0x24 savedContinuation } trampoline before the routine runs
//   0x28 savedRecord   the 0x58 bytes savedArgument points to
//   0x80 checksum      the checksum record (8 words): 'AVCK', its version,
//                      CRCs of the header and of each block; zeros in a
//                      file written before checksums
//   0xa0 origin        the origin record (23 words): where the image was taken
//   0xfc savedStack    the hooked call's entry sp, stored by the save
//                      trampoline; its caller's callee-saved registers wait
//                      just below it in block 1 (0 in a file written before)
//   0x100 block 1 ... zeros up to block2Offset ... block 2
#pragma once
#include "engine/suspend/routine_window.h"
#include "platform/types.h"

namespace ambervale::suspend {

// The snapshot area's start, where the header is: the start of the upper
// memory.
inline constexpr ConsoleAddress kSnapshotAreaAddress = SNAPSHOT_AREA;

inline constexpr u32 kMagicA = 0xdadadada;
inline constexpr u32 kMagicB = 0x33333333;
// The marker of every image a snapshot builds, and so of every state file.
inline constexpr u32 kMarkerSnapshot = 3;
// What the restore leaves in memory: the engine's resume handler reads it as
// "a restore has just happened".
inline constexpr u32 kMarkerRestored = 0xffffffff;

// The power service's record behind savedArgument: 22 words.
inline constexpr u32 kSavedRecordWords = 22;
inline constexpr u32 kSavedRecordBytes = kSavedRecordWords * 4;
static_assert(kSavedRecordBytes == 0x58);

// Block 1 starts right after the 0x100-byte header.
inline constexpr u32 kHeaderBytes = 0x100;
inline constexpr u32 kBlock1Offset = kHeaderBytes;
// Block 2 starts on a 16-byte boundary 1 to 16 bytes past block 1.
inline constexpr u32 kBlockAlignMask = 0xf;
inline constexpr u32 kBlock2Gap = 0x10;

constexpr u32 block2OffsetFor(u32 block1Length) {
  return (block1Length & ~kBlockAlignMask) + kBlock1Offset + kBlock2Gap;
}
static_assert(block2OffsetFor(0x1234) == 0x1340);
static_assert(block2OffsetFor(0x1230) == 0x1340);

// The header's last 0x80 bytes hold two records the engine fills just before
// the file is written; the snapshot leaves them zero. A file without them
// (all zeros) is one written before they existed.
inline constexpr u32 kChecksumRecordOffset = 0x80;
inline constexpr u32 kChecksumRecordWords = 8;
inline constexpr u32 kOriginRecordOffset = 0xa0;
inline constexpr u32 kOriginRecordWords = 23;
static_assert(kChecksumRecordOffset + kChecksumRecordWords * 4 == kOriginRecordOffset);
static_assert(kOriginRecordOffset + kOriginRecordWords * 4 == IMAGE_SAVED_STACK);
static_assert(IMAGE_SAVED_STACK + 4 == kHeaderBytes);

// The caller's registers the save keeps below savedStack, lowest address
// first: s0-s7, s8, gp.
inline constexpr u32 kSavedRegistersBytes = SAVED_REGISTERS_BYTES;
inline constexpr u32 kSavedRegisterCount = 10;
static_assert(kSavedRegisterCount * 4 <= kSavedRegistersBytes && kSavedRegistersBytes % 16 == 0);

struct ImageHeader {
  u32 magicA;
  u32 magicB;
  u32 marker;
  u32 block1Offset;
  u32 block1Length;
  u32 block2Offset;
  u32 block2Length;
  u32 savedArgument;
  u32 savedReturn;
  u32 savedContinuation;
  u32 savedRecord[kSavedRecordWords];
  u32 checksum[kChecksumRecordWords];
  u32 origin[kOriginRecordWords];
  u32 savedStack;
};
static_assert(sizeof(ImageHeader) == kHeaderBytes);
static_assert(__builtin_offsetof(ImageHeader, marker) == 0x08);
static_assert(__builtin_offsetof(ImageHeader, block2Length) == 0x18);
// The entry code reaches these three by offset.
static_assert(__builtin_offsetof(ImageHeader, savedArgument) == IMAGE_SAVED_ARGUMENT);
static_assert(__builtin_offsetof(ImageHeader, savedReturn) == IMAGE_SAVED_RETURN);
static_assert(__builtin_offsetof(ImageHeader, savedContinuation) == IMAGE_SAVED_CONTINUATION);
static_assert(__builtin_offsetof(ImageHeader, savedRecord) == 0x28);
static_assert(__builtin_offsetof(ImageHeader, checksum) == kChecksumRecordOffset);
static_assert(__builtin_offsetof(ImageHeader, origin) == kOriginRecordOffset);
static_assert(__builtin_offsetof(ImageHeader, savedStack) == IMAGE_SAVED_STACK);

}  // namespace ambervale::suspend
