// The frame's pixels as BMP rows: blue, green, red, bottom row first.
#include "menu/shots/bmp_format.h"
#include "menu/shots/screenshot.h"
#include "platform/address.h"

namespace velmora {
namespace {

// The visible pixels of screen row y, `bytes` each. Both ends are looked up,
// so that in the model a row leaving the memory map stops the run.
const u8* screenRow(ConsoleAddress frame, u32 y, u32 bytes) {
  const ConsoleAddress start = frame + y * kFrameRowPixels * bytes;
  (void)platform::toPointer<const u8>(start + bmp::kShotWidth * bytes - 1);
  return platform::toPointer<const u8>(start);
}

// Walks the screen rows from the bottom up; `convert` takes one source pixel
// and stores blue, green and red at the destination.
template <u32 Bytes, typename Convert>
void convertFrame(ConsoleAddress frame, u8* destination, Convert convert) {
  for (u32 row = 0; row < bmp::kShotHeight; ++row) {
    const u8* source = screenRow(frame, bmp::kShotHeight - 1 - row, Bytes);
    for (u32 x = 0; x < bmp::kShotWidth; ++x) {
      convert(source, destination);
      source += Bytes;
      destination += bmp::kBytesPerPixel;
    }
  }
}

inline u16 pixel16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

inline void store(u8* out, u32 red, u32 green, u32 blue) {
  out[0] = static_cast<u8>(blue);
  out[1] = static_cast<u8>(green);
  out[2] = static_cast<u8>(red);
}

}  // namespace

void convertRows5650(ConsoleAddress frame, u8* destination) {
  convertFrame<2>(frame, destination, [](const u8* in, u8* out) {
    const u32 p = pixel16(in);
    store(out, (p & 0x1F) << 3, ((p >> 5) & 0x3F) << 2, ((p >> 11) & 0x1F) << 3);
  });
}

void convertRows5551(ConsoleAddress frame, u8* destination) {
  convertFrame<2>(frame, destination, [](const u8* in, u8* out) {
    const u32 p = pixel16(in);
    store(out, (p & 0x1F) << 3, ((p >> 5) & 0x1F) << 3, ((p >> 10) & 0x1F) << 3);
  });
}

void convertRows4444(ConsoleAddress frame, u8* destination) {
  convertFrame<2>(frame, destination, [](const u8* in, u8* out) {
    const u32 p = pixel16(in);
    store(out, (p & 0x0F) << 4, p & 0xF0, ((p >> 8) & 0x0F) << 4);
  });
}

void convertRows8888(ConsoleAddress frame, u8* destination) {
  convertFrame<4>(frame, destination, [](const u8* in, u8* out) { store(out, in[0], in[1], in[2]); });
}

}  // namespace velmora
