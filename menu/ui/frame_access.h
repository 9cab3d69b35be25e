// How the drawing code reaches the pixels of the target: the visible part of
// a rectangle, and the console address of a pixel. Internal to menu/ui.
#pragma once
#include "menu/core/menu_state.h"
#include "menu/ui/draw_target.h"
#include "platform/address.h"
#include "platform/types.h"

namespace velmora::frame {

inline const DrawTarget& target() { return menuState().ui.drawTarget; }

// The part of a w x h rectangle at (x, y) that lies on the visible screen, as
// half-open column and row ranges; empty when nothing of it does.
struct Clip {
  s32 x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

inline s64 clampTo(s64 value, s64 low, s64 high) {
  return value < low ? low : (value > high ? high : value);
}

inline Clip clip(const DrawTarget& t, s64 x, s64 y, s64 w, s64 h) {
  if (t.topAddr == 0 || t.width <= 0 || t.height <= 0 || t.bufferWidth <= 0 || w <= 0 || h <= 0) {
    return {0, 0, 0, 0};
  }
  const s64 columns = t.width < t.bufferWidth ? t.width : t.bufferWidth;
  return {static_cast<s32>(clampTo(x, 0, columns)), static_cast<s32>(clampTo(y, 0, t.height)),
          static_cast<s32>(clampTo(x + w, 0, columns)), static_cast<s32>(clampTo(y + h, 0, t.height))};
}

inline ConsoleAddress pixelAddress(const DrawTarget& t, s32 x, s32 y) {
  return t.topAddr + (static_cast<u32>(y) * static_cast<u32>(t.bufferWidth) + static_cast<u32>(x)) *
                         bytesPerPixel(t.pixelFormat);
}

// The first byte of the run of pixels x0 ... x1 - 1 of row y (x1 > x0). Both
// ends of the run are looked up, so that in the model a run leaving the memory
// map stops the run instead of writing past it.
inline u8* rowBytes(const DrawTarget& t, s32 x0, s32 x1, s32 y) {
  (void)platform::toPointer<u8>(pixelAddress(t, x1 - 1, y) + bytesPerPixel(t.pixelFormat) - 1);
  return platform::toPointer<u8>(pixelAddress(t, x0, y));
}

// The same run as pixels of the target's size (u16, or u32 in 8888).
template <typename Pixel>
inline Pixel* rowPixels(const DrawTarget& t, s32 x0, s32 x1, s32 y) {
  return static_cast<Pixel*>(static_cast<void*>(rowBytes(t, x0, x1, y)));
}

// Bytes of a width x height image in the format; 0 when they do not fit 32 bits.
inline u32 imageBytes(u32 width, u32 height, s32 pixelFormat) {
  const u64 bytes = static_cast<u64>(width) * height * bytesPerPixel(pixelFormat);
  return bytes > 0xFFFFFFFFu ? 0 : static_cast<u32>(bytes);
}

// a + b held to the range of s32, for far corners of rectangles.
inline s32 saturatingSum(s32 a, s64 b) {
  return static_cast<s32>(clampTo(a + b, -0x7FFFFFFF - 1, 0x7FFFFFFF));
}

}  // namespace velmora::frame
