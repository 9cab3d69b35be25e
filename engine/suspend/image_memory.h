// The memory the two suspend-time routines work on, handed to their bodies in
// one structure. On the console every field is a fixed address of the memory
// map (console_image_memory.h); a host test hands in buffers of its own, of
// any size, and runs the very same bodies over them.
#pragma once
#include "engine/suspend/block_codec.h"
#include "engine/suspend/image_header.h"
#include "platform/types.h"

namespace ambervale::suspend {

struct ImageMemory {
  // The snapshot area: header, block 1, block 2.
  ImageHeader* image;
  // Bytes an image may take from `image`. The snapshot abandons an image that
  // would grow past it; the restore reads no block that lies past it.
  u32 imageLimit;
  // The two captured ranges, compressed into block 1 and block 2 and
  // expanded back over themselves.
  u8* block1Range;
  u32 block1RangeLength;
  u8* block2Range;
  u32 block2RangeLength;
  // The record behind a savedArgument (a console address), or null when the
  // address reaches no memory.
  u32* (*recordAt)(ConsoleAddress address);
  // The compressor's table, and where the table memory's own contents wait
  // while the compressor uses it: on the console the scratchpad, whose
  // contents are the game's and go back before the snapshot returns, and a
  // piece of video memory. Null: the compressor keeps a table of its own.
  codec::CompressorTable* compressorTable = nullptr;
  codec::CompressorTable* compressorTableKeep = nullptr;
};

// The SnapshotRoutine's work: copies the record, writes the header and both
// blocks. True when the image is complete and carries its magic words; false
// when it was abandoned (the magic words are then 0, so no state file is ever
// written from it).
bool buildStateImage(const ImageMemory& memory);

// The RestoreRoutine's work up to the cache walks: sets the marker, writes the
// record back, expands both blocks over their ranges. A block whose extent
// leaves the image limit is not expanded; expansion results are not examined
// (nothing could report them).
void restoreStateImage(const ImageMemory& memory);

}  // namespace ambervale::suspend
