// A thumbnail loaded a few rows at a time between the menu's frames: the file
// stays open and the load's block taken from the first step to the last.
#include "menu/core/menu_state.h"
#include "menu/shots/bmp_format.h"
#include "menu/shots/image_memory.h"
#include "menu/shots/thumbnail.h"
#include "menu/shots/thumbnail_row_blur.h"
#include "menu/shots/thumbnail_sampling.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

constexpr SceMode kFileMode = 0x1FF;
constexpr u32 kThumbnailPixelBytes = 2;

// kIdle is zero, so a zeroed record counts as no load. In the other two phases the record owns the
// open file and the block, and giveBack must release them.
enum Phase : s32 { kIdle = 0, kReadingWhole = 1, kSampling = 2 };

ThumbnailLoad& record() { return menuState().shots.load; }

// The thumbnail's block covers its rows.
bool holdsItsPixels(const ImageBuffer& image) {
  return !isEmpty(image) &&
         static_cast<u64>(image.width) * image.height * kThumbnailPixelBytes <= image.byteSize;
}

// Width and height are signed in the format; only positive ones whose rows
// fit in the pixel data the header announces are read.
bool describesItsRows(u32 width, u32 height, u32 pixelBytes) {
  if (static_cast<s32>(width) <= 0 || static_cast<s32>(height) <= 0) return false;
  // The product is taken in 64 bits because 65536 x 65536 pixels would wrap to 0 in 32 and pass as
  // fitting.
  return static_cast<u64>(width) * height * bmp::kBytesPerPixel <= pixelBytes;
}

bool readExactly(SceUID file, void* to, u32 bytes) {
  const s32 got = sceIoRead(file, to, bytes);
  return got >= 0 && static_cast<u32>(got) == bytes;
}

// Marking the record idle keeps the file and block from being released twice. The other fields
// keep their old values, so the phase must be checked before they are used.
void giveBack(ThumbnailLoad& load) {
  sceIoClose(load.file);
  freeShotBlock(load.blockId);
  load.phase = kIdle;
}

// A read failed part-way: the rows sampled so far go, the thumbnail is black.
s32 failPartWay(ThumbnailLoad& load) {
  // This 32-bit product cannot wrap: beginThumbnailLoad took the image only after holdsItsPixels
  // found these bytes within its 32-bit byteSize.
  memset(platform::toPointer<void>(load.pixels), 0, load.width * load.height * kThumbnailPixelBytes);
  giveBack(load);
  return kThumbnailShortPixels;
}

s32 refuse(SceUID file, s32 result) {
  sceIoClose(file);
  return result;
}

// Samples the rows first ... end - 1 of the thumbnail; false when a read failed.
bool sampleRows(ThumbnailLoad& load, u32 first, u32 end) {
  u8* buffer = platform::toPointer<u8>(load.buffer);
  u16* pixels = platform::toPointer<u16>(load.pixels);
  const u32 sourceRowBytes = bmp::kBytesPerPixel * load.sourceWidth;
  for (u32 y = first; y < end; ++y) {
    u16* out = pixels + static_cast<usize>(y) * load.width;
    // A step of 0 marks sizes for which hasWholeSteps was false. The whole pixel data is then in
    // the buffer, since reading row by row is chosen only with whole steps.
    if (load.stepX == 0) {
      const u32 fileRow = load.sourceHeight - 1 - sampledSourceRow(y, load.sourceHeight, load.height);
      sampleScaledRow(buffer + static_cast<usize>(fileRow) * sourceRowBytes, load.sourceWidth, out, load.width);
      continue;
    }
    // The file's rows run from the bottom up, so the thumbnail's top row comes from the last one:
    // with 272 source rows and a stepY of 4, y = 1 takes row 272 - 1 - 4 = 267.
    const u32 fileRow = load.sourceHeight - 1 - y * load.stepY;
    const u8* row = buffer + static_cast<usize>(fileRow) * sourceRowBytes;
    // A nonzero rowBytes means the buffer holds just one row's needed bytes. Each pass overwrites
    // the one before, and the row is found at the buffer's start, not at its offset in the file.
    if (load.rowBytes != 0) {
      const SceOff at = bmp::kHeaderBytes + static_cast<SceOff>(sourceRowBytes) * fileRow;
      if (sceIoLseek(load.file, at, platform::kIoSeekSet) != at || !readExactly(load.file, buffer, load.rowBytes)) {
        return false;
      }
      row = buffer;
    }
    sampleWholeStepRow(row, load.stepX, out, load.width);
  }
  return true;
}

}  // namespace

s32 beginThumbnailLoad(const char* path, ImageBuffer& image, s32 blurLevel) {
  // There is only one record, so a load under way is ended first, even if the new one is then
  // refused.
  cancelThumbnailLoad();
  const SceUID file = sceIoOpen(path, platform::kIoReadOnly, kFileMode);
  if (file < 0) return kThumbnailNoFile;

  u8 header[bmp::kHeaderBytes];
  sceIoLseek(file, 0, platform::kIoSeekSet);
  if (sceIoRead(file, header, sizeof(header)) != static_cast<s32>(sizeof(header))) {
    return refuse(file, kThumbnailBadHeader);
  }
  const u32 width = bmp::readLe32(header + bmp::kOffsetWidth);
  const u32 height = bmp::readLe32(header + bmp::kOffsetHeight);
  const u32 size = bmp::readLe32(header + bmp::kOffsetPixelBytes);
  if (!describesItsRows(width, height, size)) return refuse(file, kThumbnailBadHeader);
  if (!holdsItsPixels(image)) return refuse(file, kThumbnailNoMemory);
  // A file shorter than its header says is refused before any row is used.
  const SceOff end = sceIoLseek(file, 0, platform::kIoSeekEnd);
  if (end < static_cast<SceOff>(bmp::kHeaderBytes) + size ||
      sceIoLseek(file, bmp::kHeaderBytes, platform::kIoSeekSet) != bmp::kHeaderBytes) {
    return refuse(file, kThumbnailShortPixels);
  }

  const bool whole = hasWholeSteps(width, height, image.width, image.height);
  const u32 stepX = whole ? width / image.width : 0;
  const u32 rowBytes = whole ? sampledRowBytes(stepX, image.width) : 0;
  // Reading by rows is chosen only when it fetches less than the whole pixel data: 68 rows of 400
  // bytes make 27200, so size must be larger than that.
  const bool rowWise = whole && static_cast<u64>(rowBytes) * image.height < size;
  // Rounded up to a multiple of 4, such as 1001 to 1004, because the blur's u32 scratch follows
  // the buffer in the same block.
  const u64 bufferBytes = ((rowWise ? rowBytes : size) + u64{3}) & ~u64{3};
  const u64 blockBytes = bufferBytes + rowBlurScratchBytes(blurLevel, image.width);
  SceUID blockId = -1;
  void* block = blockBytes <= 0xFFFFFFFFu ? allocShotBlock(static_cast<u32>(blockBytes), &blockId) : nullptr;
  if (block == nullptr) return refuse(file, kThumbnailNoMemory);

  // The record is touched only after the last possible refusal; from here it owns the file and the
  // block.
  ThumbnailLoad& load = record();
  load = {};
  load.phase = rowWise ? kSampling : kReadingWhole;
  load.file = file;
  load.blockId = blockId;
  load.buffer = platform::pointerToAddress(block);
  load.scratch = load.buffer + static_cast<u32>(bufferBytes);
  load.pixels = image.pixels;
  load.width = image.width;
  load.height = image.height;
  load.sourceWidth = width;
  load.sourceHeight = height;
  load.dataBytes = size;
  load.stepX = stepX;
  load.stepY = whole ? height / image.height : 0;
  load.rowBytes = rowWise ? rowBytes : 0;
  load.blurLevel = blurLevel;
  return kThumbnailLoading;
}

s32 stepThumbnailLoad() {
  ThumbnailLoad& load = record();
  // A step after a failure or a cancel gets this answer too, so the caller must heed the result of
  // the step that failed.
  if (load.phase == kIdle) return kThumbnailLoaded;
  if (load.phase == kReadingWhole) {
    const u32 left = load.dataBytes - load.bytesRead;
    const u32 part = left < kThumbnailBytesPerReadStep ? left : kThumbnailBytesPerReadStep;
    if (!readExactly(load.file, platform::toPointer<u8>(load.buffer) + load.bytesRead, part)) {
      return failPartWay(load);
    }
    load.bytesRead += part;
    // Sampling waits for the next call, so a step that reads a part does no sampling as well.
    if (load.bytesRead == load.dataBytes) load.phase = kSampling;
    return kThumbnailLoading;
  }

  const u32 first = load.rowsSampled;
  const u32 end = load.height - first < kThumbnailRowsPerStep ? load.height : first + kThumbnailRowsPerStep;
  if (!sampleRows(load, first, end)) return failPartWay(load);
  load.rowsSampled = end;
  // A row is blurred once the rows its window reaches below are sampled.
  const u32 reach = rowBlurReach(load.blurLevel);
  // With a reach of 2, sampling up to row 8 makes rows 0 to 5 ready while 6 and 7 wait. The last
  // step takes all that remain, as no rows lie below.
  const u32 ready = end == load.height ? end : (end > reach ? end - reach : 0);
  if (ready > load.rowsBlurred) {
    blurThumbnailRows(platform::toPointer<u16>(load.pixels), load.width, load.height, load.blurLevel,
                      platform::toPointer<u32>(load.scratch), load.rowsBlurred, ready);
    load.rowsBlurred = ready;
  }
  if (end < load.height) return kThumbnailLoading;
  giveBack(load);
  return kThumbnailLoaded;
}

// Unlike a failed read, this leaves the rows already sampled in the thumbnail.
void cancelThumbnailLoad() {
  ThumbnailLoad& load = record();
  if (load.phase != kIdle) giveBack(load);
}

bool thumbnailLoadUnderWay() { return record().phase != kIdle; }

ConsoleAddress thumbnailLoadTarget() { return record().phase != kIdle ? record().pixels : 0; }

}  // namespace velmora
