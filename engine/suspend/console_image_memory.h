// The console's own ImageMemory: the fixed ranges of the memory map that a
// state image captures and the snapshot area it is built in. The routines'
// images use nothing else; on the host the same addresses resolve through the
// console model.
#pragma once
#include "engine/suspend/image_memory.h"
#include "engine/suspend/routine_window.h"
#include "platform/address.h"
#include "platform/memory_map.h"

namespace ambervale::suspend {

// Block 1: all of main memory, kernel and user.
inline constexpr ConsoleAddress kBlock1Range = platform::kMainMemory;
inline constexpr u32 kBlock1RangeLength = platform::kMainMemorySize;
// Block 2: the top 4 MiB of the upper memory, where partition 8 lives.
inline constexpr ConsoleAddress kBlock2Range = 0x8bc00000;
inline constexpr u32 kBlock2RangeLength = 0x00400000;
static_assert(kBlock2Range + kBlock2RangeLength == platform::kUpperMemory + platform::kUpperMemorySize);

// The snapshot area runs from the start of the upper memory up to block 2's
// source: an image that went further would overwrite what block 2 is still
// to compress.
static_assert(kSnapshotAreaAddress == platform::kUpperMemory);
inline constexpr u32 kSnapshotAreaLength = kBlock2Range - kSnapshotAreaAddress;
// A load reads a state file back with one read of at most this many bytes: a
// longer image would come back cut short, so it is no good save.
inline constexpr u32 kStateFileReadLimit = 0x01800000;
// So an image may take no more than the smaller of the two.
inline constexpr u32 kImageLimit =
    kStateFileReadLimit < kSnapshotAreaLength ? kStateFileReadLimit : kSnapshotAreaLength;
static_assert(kImageLimit == 0x01800000);

inline u32* consoleRecordAt(ConsoleAddress address) {
  return address == 0 ? nullptr : platform::toPointer<u32>(address);
}

inline ImageMemory consoleImageMemory() {
  return ImageMemory{
      .image = platform::toPointer<ImageHeader>(kSnapshotAreaAddress),
      .imageLimit = kImageLimit,
      .block1Range = platform::toPointer<u8>(kBlock1Range),
      .block1RangeLength = kBlock1RangeLength,
      .block2Range = platform::toPointer<u8>(kBlock2Range),
      .block2RangeLength = kBlock2RangeLength,
      .recordAt = &consoleRecordAt,
  };
}

}  // namespace ambervale::suspend
