// The RestoreRoutine's body: puts a state image back over the two captured
// ranges. Runs while the console suspends, from video memory, with no
// library: it calls nothing but the block expander compiled in beside it.
#include "engine/suspend/block_codec.h"
#include "engine/suspend/image_memory.h"

namespace ambervale::suspend {
namespace {

// Expands one block over its range, if the block lies inside the image as a
// load can have read it; a header that names bytes outside it is not followed.
void expandBlock(const ImageMemory& memory, u32 offset, u32 length, u8* range, u32 rangeLength) {
  if (offset < kHeaderBytes || offset > memory.imageLimit || length > memory.imageLimit - offset) {
    return;
  }
  const u8* const block = reinterpret_cast<const u8*>(memory.image) + offset;
  codec::fastlz_decompress(block, static_cast<int>(length), range, static_cast<int>(rangeLength));
}

}  // namespace

void restoreStateImage(const ImageMemory& memory) {
  ImageHeader* const header = memory.image;
  // From here on the snapshot area says that a restore took place.
  header->marker = kMarkerRestored;

  // The record goes back before the blocks: one that lies inside a captured
  // range is then overwritten with the same bytes, taken at the same moment.
  u32* const record = memory.recordAt(header->savedArgument);
  if (record != nullptr) {
    for (u32 i = 0; i < kSavedRecordWords; ++i) {
      record[i] = header->savedRecord[i];
    }
  }

  expandBlock(memory, header->block1Offset, header->block1Length, memory.block1Range,
              memory.block1RangeLength);
  expandBlock(memory, header->block2Offset, header->block2Length, memory.block2Range,
              memory.block2RangeLength);
}

}  // namespace ambervale::suspend
