// Reading a slot's screenshot back as its thumbnail.
#include "menu/core/core_state.h"
#include "menu/shots/bmp_format.h"
#include "menu/shots/image_memory.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/slot_files.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

constexpr SceMode kFileMode = 0x1FF;
constexpr u32 kThumbnailPixelBytes = 2;

// The thumbnail's block covers its rows.
bool holdsItsPixels(const ImageBuffer& image) {
  return !isEmpty(image) &&
         static_cast<u64>(image.width) * image.height * kThumbnailPixelBytes <= image.byteSize;
}

// Width and height are signed in the format; only positive ones whose rows
// fit in the pixel data the header announces are read.
bool describesItsRows(u32 width, u32 height, u32 pixelBytes) {
  // Both fields are read as unsigned, so the casts catch zero and the negative height of a
  // top-down file alike.
  if (static_cast<s32>(width) <= 0 || static_cast<s32>(height) <= 0) return false;
  // Two positive 31-bit values times 3 still fit in 64 bits, where a 32-bit product could wrap and
  // pass as small. 480 x 272 x 3 needs 391680 bytes.
  return static_cast<u64>(width) * height * bmp::kBytesPerPixel <= pixelBytes;
}

// Rows are packed, so the width serves as the stride too. A level of 0 or less takes no branch and
// keeps the alpha bit that the scaling set.
void blur(const ImageBuffer& image, s32 level) {
  u16* pixels = platform::toPointer<u16>(image.pixels);
  if (level >= kBlurHalving) {
    blurHalving(pixels, image.width, image.height, image.width, kHalvingRadius);
  } else if (level == kBlurWide) {
    blurBinomial(pixels, image.width, image.height, image.width, true);
  } else if (level == kBlurNarrow) {
    blurBinomial(pixels, image.width, image.height, image.width, false);
  }
}

}  // namespace

s32 allocThumbnail(ImageBuffer& image) {
  // The old id is overwritten here, so a block the image still holds has to be given back before
  // the call. A negative id can also mean volatile memory, so failure is told by `pixels` being 0,
  // not by the id.
  image.blockId = -1;
  void* block = allocShotBlock(kThumbnailBytes, &image.blockId);
  if (block == nullptr) {
    image.pixels = 0;
    return -1;
  }
  image.pixels = platform::pointerToAddress(block);
  image.width = kThumbnailWidth;
  image.height = kThumbnailHeight;
  image.byteSize = kThumbnailBytes;
  return 0;
}

void loadSlotThumbnail(ImageBuffer& image, char slotLetter, s32 global, s32 blurLevel) {
  if (!holdsItsPixels(image)) return;
  memset(platform::toPointer<void>(image.pixels), 0, image.byteSize);
  char path[kMenuPathBytes];
  if (buildSlotPath(global, path, slotLetter) < 0 || toScreenshotPath(path) < 0) return;
  // The result can be dropped: every failure returns before the first pixel is written, so the
  // black from above stays.
  loadThumbnailBmp(path, image, blurLevel);
}

s32 loadThumbnailBmp(const char* path, ImageBuffer& image, s32 blurLevel) {
  SceUID id = -1;
  const SceUID fd = sceIoOpen(path, platform::kIoReadOnly, kFileMode);
  if (fd < 0) return kThumbnailNoFile;

  u8 header[bmp::kHeaderBytes];
  sceIoLseek(fd, 0, platform::kIoSeekSet);
  if (sceIoRead(fd, header, sizeof(header)) != static_cast<s32>(sizeof(header))) {
    sceIoClose(fd);
    return kThumbnailBadHeader;
  }
  const u32 width = bmp::readLe32(header + bmp::kOffsetWidth);
  const u32 height = bmp::readLe32(header + bmp::kOffsetHeight);
  const u32 size = bmp::readLe32(header + bmp::kOffsetPixelBytes);
  if (!describesItsRows(width, height, size)) {
    sceIoClose(fd);
    return kThumbnailBadHeader;
  }
  // The thumbnail is checked before the file's block is taken, so one too small for its own width
  // and height also ends as kThumbnailNoMemory.
  u8* block = holdsItsPixels(image) ? static_cast<u8*>(allocShotBlock(size, &id)) : nullptr;
  if (block == nullptr) {
    sceIoClose(fd);
    return kThumbnailNoMemory;
  }
  // Reads on from right behind the header; the header's own pixel offset is not consulted.
  const s32 got = sceIoRead(fd, block, size);
  if (got < 0 || static_cast<u32>(got) != size) {
    sceIoClose(fd);
    freeShotBlock(id);
    return kThumbnailShortPixels;
  }
  // The thumbnail changes only from here on. The bounds the scaling tests were already met in
  // describesItsRows, so its result needs no check.
  scaleToThumbnail(block, size, width, height, platform::toPointer<u16>(image.pixels), image.width, image.height);
  blur(image, blurLevel);
  sceIoClose(fd);
  freeShotBlock(id);
  return kThumbnailLoaded;
}

}  // namespace velmora
