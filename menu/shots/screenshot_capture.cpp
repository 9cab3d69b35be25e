#include "menu/shots/bmp_format.h"
#include "menu/shots/image_memory.h"
#include "menu/shots/screenshot.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/memory_map.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

constexpr s32 kCreateTruncateWrite = platform::kIoWriteOnly | platform::kIoCreate | platform::kIoTruncate;
constexpr SceMode kFileMode = 0x1FF;
// sceDisplayGetFrameBuf's sync argument: the frame being shown now.
constexpr s32 kFrameBufferShownNow = 1;

constexpr u32 kPixelFormat5650 = 0;
constexpr u32 kPixelFormat5551 = 1;
constexpr u32 kPixelFormat4444 = 2;
constexpr u32 kPixelFormat8888 = 3;

void buildHeader(u8* header) {
  memset(header, 0, bmp::kHeaderBytes);
  header[bmp::kOffsetSignature] = bmp::kSignature[0];
  header[bmp::kOffsetSignature + 1] = bmp::kSignature[1];
  bmp::writeLe32(header + bmp::kOffsetFileSize, bmp::kShotFileBytes);
  bmp::writeLe32(header + bmp::kOffsetPixelOffset, bmp::kHeaderBytes);
  bmp::writeLe32(header + bmp::kOffsetInfoSize, bmp::kInfoHeaderBytes);
  bmp::writeLe32(header + bmp::kOffsetWidth, bmp::kShotWidth);
  bmp::writeLe32(header + bmp::kOffsetHeight, bmp::kShotHeight);
  bmp::writeLe16(header + bmp::kOffsetPlanes, bmp::kPlanes);
  bmp::writeLe16(header + bmp::kOffsetBitsPerPixel, bmp::kBitsPerPixel);
  bmp::writeLe32(header + bmp::kOffsetCompression, bmp::kCompressionNone);
  bmp::writeLe32(header + bmp::kOffsetPixelBytes, bmp::kShotPixelBytes);
  bmp::writeLe32(header + bmp::kOffsetHorizontalResolution, bmp::kPixelsPerMetre);
  bmp::writeLe32(header + bmp::kOffsetVerticalResolution, bmp::kPixelsPerMetre);
}

void fillRows(ConsoleAddress frame, s32 pixelFormat, u8* rows) {
  switch (pixelFormat) {
    case kPixelFormat5650: convertRows5650(frame, rows); break;
    case kPixelFormat5551: convertRows5551(frame, rows); break;
    case kPixelFormat4444: convertRows4444(frame, rows); break;
    case kPixelFormat8888: convertRows8888(frame, rows); break;
    default: memset(rows, 0, bmp::kShotPixelBytes); break;  // a format the display does not have
  }
}

// The bytes a frame of this format takes as the capture reads it.
u32 frameBytes(s32 pixelFormat) {
  const u32 bytes = static_cast<u32>(pixelFormat) == kPixelFormat8888 ? 4 : 2;
  return ((bmp::kShotHeight - 1) * kFrameRowPixels + bmp::kShotWidth) * bytes;
}

bool within(u32 physical, u32 length, u32 regionStart, u32 regionSize) {
  return physical >= regionStart && physical - regionStart <= regionSize &&
         regionSize - (physical - regionStart) >= length;
}

// A frame the display reports must lie whole in video memory or in main or
// upper memory; anything else is no frame to read.
bool frameInMemory(ConsoleAddress frame, s32 pixelFormat) {
  const u32 physical = frame & platform::kPhysicalMask;
  const u32 length = frameBytes(pixelFormat);
  const u32 mainAndUpper = platform::kMainMemorySize + platform::kUpperMemorySize;
  return within(physical, length, platform::kVideoMemory & platform::kPhysicalMask, platform::kVideoMemorySize) ||
         within(physical, length, platform::kMainMemory & platform::kPhysicalMask, mainAndUpper);
}

// The same bytes without the data cache: kernel addresses have their own
// uncached segment, others take bit 30.
ConsoleAddress uncachedAlias(ConsoleAddress frame) {
  return (frame & platform::kKernelSegmentBit) != 0 ? frame | platform::kKernelUncachedBits
                                                    : frame | platform::kUserUncachedBit;
}

}  // namespace

s32 writeScreenshotBmp(ConsoleAddress frame, u8* block, s32 pixelFormat, const char* path) {
  buildHeader(block);
  fillRows(frame, pixelFormat, block + bmp::kHeaderBytes);

  const SceUID fd = sceIoOpen(path, kCreateTruncateWrite, kFileMode);
  if (fd < 0) return -1;
  // The memory stick may take less than asked; go on from where it stopped.
  const u32 total = bmp::readLe32(block + bmp::kOffsetFileSize);
  u32 written = 0;
  while (written < total) {
    const s32 count = sceIoWrite(fd, block + written, total - written);
    if (count <= 0) break;
    written += static_cast<u32>(count) < total - written ? static_cast<u32>(count) : total - written;
  }
  const s32 closed = sceIoClose(fd);
  if (written != total || closed < 0) {
    // A partial screenshot would stand for the slot's picture; none is better.
    sceIoRemove(path);
    return -2;
  }
  return 0;
}

s32 captureScreenshot(const char* path) {
  SceUID id = -1;
  u8* block = static_cast<u8*>(allocShotBlock(bmp::kShotFileBytes, &id));
  if (block == nullptr) {
    sceIoRemove(path);  // an older screenshot is not this state's picture
    return -1;
  }
  sceDisplayWaitVblankStart();
  void* top = nullptr;
  s32 bufferWidth = 0;
  s32 pixelFormat = 0;
  const s32 result = sceDisplayGetFrameBuf(&top, &bufferWidth, &pixelFormat, kFrameBufferShownNow);
  const ConsoleAddress frame = top == nullptr ? 0 : platform::pointerToAddress(top);
  if (result < 0 || frame == 0 || !frameInMemory(frame, pixelFormat)) {
    freeShotBlock(id);
    sceIoRemove(path);
    return -1;
  }
  if (writeScreenshotBmp(uncachedAlias(frame), block, pixelFormat, path) == -1) {
    sceIoRemove(path);  // not even created: whatever was there is not this state's picture
  }
  freeShotBlock(id);
  return 0;
}

}  // namespace velmora
