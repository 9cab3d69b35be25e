// The console's own ImageMemory: the fixed ranges of the memory map that a
// state image captures and the snapshot area it is built in (state_image.h). The routines'
// images use nothing else; on the host the same addresses resolve through the
// console model.
#pragma once
#include "stick/state_image.h"
#include "engine/suspend/image_memory.h"
#include "engine/suspend/routine_window.h"
#include "platform/address.h"
#include "platform/memory_map.h"

namespace ambervale::suspend {

static_assert(kSnapshotArea == SNAPSHOT_AREA);
// The compressor's table fills the scratchpad exactly; its keeping place lies
// below the routine stack.
static_assert(sizeof(codec::CompressorTable) == platform::kScratchpadSize);
static_assert(SCRATCHPAD_KEEP_END - SCRATCHPAD_KEEP == platform::kScratchpadSize);
static_assert(SCRATCHPAD_KEEP_END < ROUTINE_STACK_TOP - 0x1000);

// An image may take no more of the snapshot area than a load can take back:
// one that grew past block 2's source would overwrite what block 2 is still
// to compress, and one longer than a load takes could not be loaded whole,
// so it is no good save either.
inline constexpr u32 kImageLimit =
    kLongestLoadableFile < kSnapshotAreaBytes ? kLongestLoadableFile : kSnapshotAreaBytes;
static_assert(kImageLimit == 0x017fff00);

// The room the engine handed over (suspend_images.h): an image never takes
// more, so it stays clear of every block that others keep in the upper
// memory. Without the marker the whole limit serves, as before rooms.
inline u32 stagedImageLimit() {
  const u32* words = platform::toPointer<const u32>(ROUTINE_ROOM_WORDS);
  if (words[0] != ROUTINE_ROOM_MARKER) return kImageLimit;
  return words[1] < kImageLimit ? words[1] : kImageLimit;
}

inline u32* consoleRecordAt(ConsoleAddress address) {
  return address == 0 ? nullptr : platform::toPointer<u32>(address);
}

inline ImageMemory consoleImageMemory() {
  return ImageMemory{
      .image = platform::toPointer<ImageHeader>(kSnapshotArea),
      .imageLimit = stagedImageLimit(),
      .block1Range = platform::toPointer<u8>(kBlock1Source),
      .block1RangeLength = kBlock1SourceBytes,
      .block2Range = platform::toPointer<u8>(kBlock2Source),
      .block2RangeLength = kBlock2SourceBytes,
      .recordAt = &consoleRecordAt,
      .compressorTable = platform::toPointer<codec::CompressorTable>(platform::kScratchpad),
      .compressorTableKeep = platform::toPointer<codec::CompressorTable>(SCRATCHPAD_KEEP),
  };
}

}  // namespace ambervale::suspend
