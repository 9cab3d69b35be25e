// The frame buffer the menu draws into, and the layouts of its pixels.
#pragma once
#include "platform/types.h"

namespace velmora {

// Pixel formats as the display reports them. Bit 0 is the least significant:
//   0 5650  rrrrr gggggg bbbbb        (red bits 0-4, green 5-10, blue 11-15)
//   1 5551  rrrrr ggggg bbbbb a       (red 0-4, green 5-9, blue 10-14, alpha 15)
//   2 4444  rrrr gggg bbbb aaaa       (red 0-3, green 4-7, blue 8-11, alpha 12-15)
//   3 8888  rrrrrrrr gggggggg bbbbbbbb aaaaaaaa
inline constexpr s32 kPixelFormat5650 = 0;
inline constexpr s32 kPixelFormat5551 = 1;
inline constexpr s32 kPixelFormat4444 = 2;
inline constexpr s32 kPixelFormat8888 = 3;

// Bytes of one pixel: 4 in format 8888 and 2 in every other, the unknown ones
// included, so a rectangle is never taken for more than it is.
inline constexpr u32 bytesPerPixel(s32 pixelFormat) {
  return pixelFormat == kPixelFormat8888 ? 4 : 2;
}
inline constexpr bool isKnownPixelFormat(s32 pixelFormat) {
  return pixelFormat >= kPixelFormat5650 && pixelFormat <= kPixelFormat8888;
}

// Written by the menu core before anything is drawn (from the display, or from
// the display hook's record of the last frame-buffer call); only read here.
// Pixel (x, y) lies at topAddr + (y * bufferWidth + x) * bytesPerPixel.
struct DrawTarget {
  s32 width;        // visible pixels per row (480)
  s32 height;       // visible rows (272)
  s32 bufferWidth;  // pixels from one row to the next, at least width
  s32 pixelFormat;  // kPixelFormat5650 ... kPixelFormat8888
  ConsoleAddress topAddr;  // pixel (0, 0)
};
static_assert(sizeof(DrawTarget) == 20, "five 32-bit words, as the display hook records them");

}  // namespace velmora
