// The menu's colours and their conversion into the display's pixel formats.
#pragma once
#include "menu/ui/draw_target.h"
#include "platform/types.h"

namespace velmora {

// A colour laid out like an 8888 pixel, 0xAABBGGRR: red in the low byte. The
// colour settings are such values, normally with a zero top byte.
using MenuColor = u32;

// The colour of warnings (battery, "STATE NOT FOUND!"): pure red.
inline constexpr MenuColor kWarningColor = 0x0000FF;

// Each channel keeps the top bits of its byte; nothing is rounded.
inline constexpr u16 colorTo5650(MenuColor c) {
  return static_cast<u16>(((c >> 3) & 0x1F) | (((c >> 10) & 0x3F) << 5) |
                          (((c >> 19) & 0x1F) << 11));
}
// Alpha is set when any bit of the colour's top byte is.
inline constexpr u16 colorTo5551(MenuColor c) {
  return static_cast<u16>(((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) |
                          (((c >> 19) & 0x1F) << 10) | ((c >> 24) != 0 ? 0x8000 : 0));
}
inline constexpr u16 colorTo4444(MenuColor c) {
  return static_cast<u16>(((c >> 4) & 0xF) | (((c >> 12) & 0xF) << 4) |
                          (((c >> 20) & 0xF) << 8) | (((c >> 28) & 0xF) << 12));
}

// A 5551 pixel as a MenuColor: each 5-bit channel v becomes (v << 3) | (v >> 2),
// so 31 becomes 255; alpha 0xFF when bit 15 is set.
inline constexpr MenuColor expand5551(u16 p) {
  const auto widen = [](u32 v) { return (v << 3) | (v >> 2); };
  return widen(p & 0x1F) | (widen((p >> 5) & 0x1F) << 8) | (widen((p >> 10) & 0x1F) << 16) |
         ((p & 0x8000) != 0 ? 0xFF000000u : 0);
}

// The pixel value of a colour in a target's format (8888 takes it as it is);
// 0 for a format the display does not have.
inline constexpr u32 colorToPixel(MenuColor c, s32 pixelFormat) {
  switch (pixelFormat) {
    case kPixelFormat5650: return colorTo5650(c);
    case kPixelFormat5551: return colorTo5551(c);
    case kPixelFormat4444: return colorTo4444(c);
    case kPixelFormat8888: return c;
    default: return 0;
  }
}

}  // namespace velmora
