// The SnapshotRoutine's body: builds a state image of the two captured ranges.
// Runs while the console suspends, from video memory, with no library: it
// calls nothing but the block codec compiled in beside it.
#include "engine/suspend/block_codec.h"
#include "engine/suspend/image_memory.h"

namespace ambervale::suspend {
namespace {

// Compresses one range to `offset` in the image, writing nothing at or past
// the image limit. 0 when the block would not fit.
u32 compressBlock(const ImageMemory& memory, u32 offset, const u8* range, u32 rangeLength) {
  if (offset >= memory.imageLimit) {
    return 0;
  }
  u8* const block = reinterpret_cast<u8*>(memory.image) + offset;
  const int written = codec::fastlz_compress_bounded(range, static_cast<int>(rangeLength), block,
                                                     static_cast<int>(memory.imageLimit - offset),
                                                     memory.compressorTable);
  return written > 0 ? static_cast<u32>(written) : 0;
}

void zeroBytes(u8* to, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    to[i] = 0;
  }
}

// The table memory's contents, a word at a time.
void copyTable(codec::CompressorTable* to, const codec::CompressorTable* from) {
  u32* const words = reinterpret_cast<u32*>(to);
  const u32* const source = reinterpret_cast<const u32*>(from);
  for (u32 i = 0; i < sizeof(codec::CompressorTable) / sizeof(u32); ++i) {
    words[i] = source[i];
  }
}

bool buildImage(const ImageMemory& memory);

}  // namespace

bool buildStateImage(const ImageMemory& memory) {
  // The table memory belongs to someone else (the game, for the scratchpad):
  // its contents wait aside while the compressor uses it and go back after,
  // whatever became of the image.
  const bool keep = memory.compressorTable != nullptr && memory.compressorTableKeep != nullptr;
  if (keep) copyTable(memory.compressorTableKeep, memory.compressorTable);
  const bool built = buildImage(memory);
  if (keep) copyTable(memory.compressorTable, memory.compressorTableKeep);
  return built;
}

namespace {

bool buildImage(const ImageMemory& memory) {
  ImageHeader* const header = memory.image;
  // Whatever image the area held before must not pass for this one: until the
  // fresh image is complete it carries no magic words.
  header->magicA = 0;
  header->magicB = 0;

  // The record first, before any compression changes what it could reach.
  const u32* const record = memory.recordAt(header->savedArgument);
  if (record != nullptr) {
    for (u32 i = 0; i < kSavedRecordWords; ++i) {
      header->savedRecord[i] = record[i];
    }
  }
  header->marker = kMarkerSnapshot;
  header->block1Offset = kBlock1Offset;
  header->block1Length = 0;
  header->block2Offset = 0;
  header->block2Length = 0;
  // The engine fills both records after the resume; until then they must
  // not carry an earlier image's.
  for (u32& word : header->checksum) {
    word = 0;
  }
  for (u32& word : header->origin) {
    word = 0;
  }

  const u32 block1Length =
      compressBlock(memory, kBlock1Offset, memory.block1Range, memory.block1RangeLength);
  if (block1Length == 0) {
    return false;
  }
  header->block1Length = block1Length;
  const u32 block2Offset = block2OffsetFor(block1Length);
  header->block2Offset = block2Offset;
  // The gap may lie past the limit only if block 2 does too, which abandons.
  if (block2Offset > memory.imageLimit) {
    return false;
  }
  const u32 block1End = kBlock1Offset + block1Length;
  zeroBytes(reinterpret_cast<u8*>(header) + block1End, block2Offset - block1End);

  const u32 block2Length =
      compressBlock(memory, block2Offset, memory.block2Range, memory.block2RangeLength);
  if (block2Length == 0) {
    return false;
  }
  header->block2Length = block2Length;

  header->magicB = kMagicB;
  header->magicA = kMagicA;
  return true;
}

}  // namespace

}  // namespace ambervale::suspend
