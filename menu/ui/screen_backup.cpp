/*
 * Saves a screen rectangle to an allocated block and puts it back later. Capture and restore share
 * copyRect, which cuts the rectangle to the visible area and copies row by row, so both directions
 * use the same offsets.
 */
#include "menu/shots/image_memory.h"
#include "menu/ui/drawing.h"
#include "menu/ui/frame_access.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

using frame::imageBytes;
using frame::saturatingSum;

// Copies the visible rows of the image's rectangle at (x, y) between screen and image.
void copyRect(const DrawTarget& t, const ImageBuffer& image, s32 x, s32 y, bool toScreen) {
  const frame::Clip c = frame::clip(t, x, y, image.width, image.height);
  if (c.empty()) return;
  const u32 bpp = bytesPerPixel(t.pixelFormat);
  const u32 runBytes = static_cast<u32>(c.x1 - c.x0) * bpp;
  for (s32 row = c.y0; row < c.y1; ++row) {
    // The image keeps its full width even when the screen cuts it: with x = -2, y = 1 and width
    // 10, row 3 starts at pixel 2 * 10 + 2 = 22.
    const u32 first = static_cast<u32>(row - y) * image.width + static_cast<u32>(c.x0 - x);
    u8* stored = platform::toPointer<u8>(image.pixels + first * bpp);
    u8* onScreen = frame::rowBytes(t, c.x0, c.x1, row);
    if (toScreen) {
      memcpy(onScreen, stored, runBytes);
    } else {
      memcpy(stored, onScreen, runBytes);
    }
  }
}

}  // namespace

s32 captureImage(ImageBuffer& image, s32 x, s32 y, s32 w, s32 h) {
  releaseImage(image);
  const DrawTarget& t = frame::target();
  image.blockId = -1;
  // Set before anything can fail, because restoreImage needs the size to erase the area after a
  // failed capture.
  image.width = w > 0 ? static_cast<u32>(w) : 0;
  image.height = h > 0 ? static_cast<u32>(h) : 0;
  image.pixels = 0;
  image.byteSize = 0;
  const u32 size = imageBytes(image.width, image.height, t.pixelFormat);
  if (size == 0) return -1;
  void* block = allocShotBlock(size, &image.blockId);
  if (block == nullptr) return -1;
  image.pixels = platform::pointerToAddress(block);
  image.byteSize = size;
  const frame::Clip c = frame::clip(t, x, y, w, h);
  if (c.x0 != x || c.y0 != y || c.x1 - c.x0 != w || c.y1 - c.y0 != h) {
    memset(block, 0, size);  // the part off the screen holds nothing of the game
  }
  copyRect(t, image, x, y, false);
  return 0;
}

void restoreImage(const ImageBuffer& image, s32 x, s32 y) {
  const DrawTarget& t = frame::target();
  const u32 needed = imageBytes(image.width, image.height, t.pixelFormat);
  // The need follows the present format: a 2-byte capture is too small once the target is 8888.
  if (isEmpty(image) || image.byteSize < needed) {
    fillEraseRect(x, y, saturatingSum(x, image.width), saturatingSum(y, image.height));
    return;
  }
  copyRect(t, image, x, y, true);
}

void releaseImage(ImageBuffer& image) {
  // Emptiness is judged by pixels, since a negative blockId can belong to a held block.
  if (isEmpty(image)) return;
  freeShotBlock(image.blockId);
  image.pixels = 0;
  image.byteSize = 0;
  image.blockId = -1;
}

}  // namespace velmora
