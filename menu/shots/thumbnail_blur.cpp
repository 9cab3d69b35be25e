// The two blurs of the thumbnail, in place on 5551 pixels, without a second
// buffer: each result is written back at once, so the samples above and to
// the left of a pixel are already blurred when it is computed.
#include "menu/shots/thumbnail.h"

namespace velmora {
namespace {

constexpr u32 kChannelMask = 0x1F;
constexpr u32 kGreenShift = 5;
constexpr u32 kBlueShift = 10;

struct Channels {
  u32 red, green, blue;
};

Channels channelsOf(u16 p) { return {p & kChannelMask, (p >> kGreenShift) & kChannelMask, (p >> kBlueShift) & kChannelMask}; }

// Alpha clear.
u16 pack(const Channels& c) {
  return static_cast<u16>(c.red | c.green << kGreenShift | c.blue << kBlueShift);
}

bool usable(const u16* pixels, u32 width, u32 height, u32 stride) {
  return pixels != nullptr && width != 0 && height != 0 && stride >= width;
}

// The rows (or columns) of a window around `centre` that lie inside 0 ... size - 1.
struct Span {
  u32 first, last;
};
Span spanAround(u32 centre, u32 reach, u32 size) {
  return {centre >= reach ? centre - reach : 0,
          static_cast<u64>(centre) + reach < size ? centre + reach : size - 1};
}

// 1-2-1 and 1-4-6-4-1: the rows of Pascal's triangle, summing to 4 and 16, so
// their products over a window sum to 16 and 256.
constexpr u32 kNarrowWeights[] = {1, 2, 1};
constexpr u32 kWideWeights[] = {1, 4, 6, 4, 1};
constexpr u32 kNarrowShift = 4;
constexpr u32 kWideShift = 8;

}  // namespace

void blurBinomial(u16* pixels, u32 width, u32 height, u32 stride, bool wide) {
  if (!usable(pixels, width, height, stride)) return;
  const u32* weights = wide ? kWideWeights : kNarrowWeights;
  const u32 reach = wide ? 2 : 1;
  const u32 shift = wide ? kWideShift : kNarrowShift;
  for (u32 y = 0; y < height; ++y) {
    const Span rows = spanAround(y, reach, height);
    for (u32 x = 0; x < width; ++x) {
      const Span columns = spanAround(x, reach, width);
      Channels sum{0, 0, 0};
      for (u32 sy = rows.first; sy <= rows.last; ++sy) {
        const u32 rowWeight = weights[sy + reach - y];
        const u16* row = pixels + static_cast<usize>(sy) * stride;
        for (u32 sx = columns.first; sx <= columns.last; ++sx) {
          const u32 weight = rowWeight * weights[sx + reach - x];
          const Channels c = channelsOf(row[sx]);
          sum.red += weight * c.red;
          sum.green += weight * c.green;
          sum.blue += weight * c.blue;
        }
      }
      pixels[static_cast<usize>(y) * stride + x] = pack({sum.red >> shift, sum.green >> shift, sum.blue >> shift});
    }
  }
}

void blurHalving(u16* pixels, u32 width, u32 height, u32 stride, u32 radius) {
  if (!usable(pixels, width, height, stride)) return;
  for (u32 y = 0; y < height; ++y) {
    const Span rows = spanAround(y, radius, height);
    for (u32 x = 0; x < width; ++x) {
      const Span columns = spanAround(x, radius, width);
      u16* centre = pixels + static_cast<usize>(y) * stride + x;
      Channels value = channelsOf(*centre);
      for (u32 sy = rows.first; sy <= rows.last; ++sy) {
        const u16* row = pixels + static_cast<usize>(sy) * stride;
        for (u32 sx = columns.first; sx <= columns.last; ++sx) {
          const Channels c = channelsOf(row[sx]);
          value = {(value.red >> 1) + (c.red >> 1), (value.green >> 1) + (c.green >> 1),
                   (value.blue >> 1) + (c.blue >> 1)};
        }
      }
      *centre = pack(value);
    }
  }
}

}  // namespace velmora
