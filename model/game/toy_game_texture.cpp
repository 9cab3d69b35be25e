/*
 * Generates a fixed checker pattern, copies it into video memory, and later tells whether it is
 * still there. Upload and check build the pixels with the same function, so no reference copy is
 * kept, but both must be given the same pixel format.
 */
#include "model/game/toy_game_texture.h"

#include <cstring>
#include <vector>

#include "model/devices/display.h"
#include "model/memory/memory.h"
#include "platform/memory_map.h"

namespace model {
namespace {

// A checker board of two colours with a diagonal ramp, in the pixel format.
std::vector<u8> texturePixels(s32 pixelFormat) {
  const u32 bytes = bytesPerPixel(pixelFormat);
  std::vector<u8> pixels(kToyGameTextureSide * kToyGameTextureSide * bytes);
  for (u32 y = 0; y < kToyGameTextureSide; ++y) {
    for (u32 x = 0; x < kToyGameTextureSide; ++x) {
      const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
      // At most 127 + 127 = 254, so the ramp never wraps.
      const u32 ramp = (x + y) & 0xff;
      u32 value = 0;
      switch (pixelFormat) {
        // Shifts cut the ramp to each channel's width. At x = 20, y = 0 the square is not dark and
        // the ramp is 20, giving 0xf800 | 5 << 5 = 0xf8a0.
        case kPixel5650: value = dark ? (ramp >> 3) : 0xf800 | (ramp >> 2) << 5; break;
        case kPixel5551: value = 0x8000 | (dark ? (ramp >> 3) : 0x7c00 | (ramp >> 3) << 5); break;
        case kPixel4444: value = 0xf000 | (dark ? (ramp >> 4) : 0x0f00 | (ramp >> 4) << 4); break;
        default: value = 0xff000000 | (dark ? ramp : 0x00ff0000 | ramp << 8); break;
      }
      std::memcpy(pixels.data() + (y * kToyGameTextureSide + x) * bytes, &value, bytes);
    }
  }
  return pixels;
}

}  // namespace

u32 toyGameTextureBytes(s32 pixelFormat) {
  return kToyGameTextureSide * kToyGameTextureSide * bytesPerPixel(pixelFormat);
}

void uploadToyGameTexture(Memory& memory, s32 pixelFormat) {
  const std::vector<u8> pixels = texturePixels(pixelFormat);
  std::memcpy(memory.bytes(kToyGameTexture, static_cast<u32>(pixels.size())), pixels.data(), pixels.size());
}

bool toyGameTextureIntact(Memory& memory, s32 pixelFormat) {
  const std::vector<u8> pixels = texturePixels(pixelFormat);
  return std::memcmp(memory.bytes(kToyGameTexture, static_cast<u32>(pixels.size())), pixels.data(), pixels.size()) == 0;
}

// Checked at four bytes a pixel, the widest format, so the narrower ones fit too.
static_assert(kToyGameTexture + kToyGameTextureSide * kToyGameTextureSide * 4 <=
              platform::kVideoMemory + platform::kVideoMemorySize);

}  // namespace model
