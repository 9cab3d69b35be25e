// Sampling a screenshot down to a thumbnail: nearest pixel, thumbnail pixel
// (x, y) taken from source pixel (floor(x W / w), floor(y H / h)) counted
// from the top, whatever the sizes. The positions are kept as whole numbers
// (a quotient and a remainder stepped along), so every sample starts on a
// pixel of its own row, no floating point is needed and the console and the
// model agree bit for bit. With whole steps (480 x 272 rows into the
// 240 x 136 thumbnail: both are 2) this is pixel (2x, 2y).
#include "menu/shots/thumbnail_sampling.h"

#include "menu/shots/bmp_format.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/menu_color.h"

namespace velmora {
namespace {

// Every thumbnail pixel is opaque; the sampled channels go below this.
constexpr MenuColor kOpaque = 0xFF000000;

u16 sampleAt(const u8* sample) {
  return colorTo5551(kOpaque + (static_cast<u32>(sample[0]) << 16) + (static_cast<u32>(sample[1]) << 8) + sample[2]);
}

}  // namespace

bool hasWholeSteps(u32 sourceWidth, u32 sourceHeight, u32 destinationWidth, u32 destinationHeight) {
  return destinationWidth != 0 && destinationHeight != 0 && sourceWidth % destinationWidth == 0 &&
         sourceHeight % destinationHeight == 0 && sourceWidth != 0 && sourceHeight != 0;
}

u32 sampledRowBytes(u32 stepX, u32 destinationWidth) {
  return destinationWidth == 0 ? 0 : bmp::kBytesPerPixel * (stepX * (destinationWidth - 1) + 1);
}

void sampleWholeStepRow(const u8* sourceRow, u32 stepX, u16* destination, u32 destinationWidth) {
  const u32 stride = bmp::kBytesPerPixel * stepX;
  for (u32 x = 0; x < destinationWidth; ++x) {
    destination[x] = sampleAt(sourceRow);
    sourceRow += stride;
  }
}

u32 sampledSourceRow(u32 y, u32 sourceHeight, u32 destinationHeight) {
  return static_cast<u32>(static_cast<u64>(y) * sourceHeight / destinationHeight);
}

void sampleScaledRow(const u8* sourceRow, u32 sourceWidth, u16* destination, u32 destinationWidth) {
  // column = floor(x sourceWidth / destinationWidth), stepped along as a
  // quotient and a remainder; it stays below sourceWidth.
  const u32 whole = sourceWidth / destinationWidth;
  const u32 part = sourceWidth % destinationWidth;
  u32 column = 0;
  u32 remainder = 0;
  for (u32 x = 0; x < destinationWidth; ++x) {
    destination[x] = sampleAt(sourceRow + static_cast<usize>(bmp::kBytesPerPixel) * column);
    column += whole;
    remainder += part;
    if (remainder >= destinationWidth) {
      remainder -= destinationWidth;
      ++column;
    }
  }
}

s32 scaleToThumbnail(const u8* data, u32 dataBytes, u32 sourceWidth, u32 sourceHeight, u16* destination,
                     u32 destinationWidth, u32 destinationHeight) {
  if (sourceWidth == 0 || sourceHeight == 0) return -1;
  if (static_cast<u64>(sourceWidth) * sourceHeight * bmp::kBytesPerPixel > dataBytes) return -1;
  if (destinationHeight == 0 || destinationWidth == 0) return 0;

  const usize rowBytes = static_cast<usize>(bmp::kBytesPerPixel) * sourceWidth;
  for (u32 y = 0; y < destinationHeight; ++y) {
    // The file's last row is the image's top row.
    const u32 fileRow = sourceHeight - 1 - sampledSourceRow(y, sourceHeight, destinationHeight);
    sampleScaledRow(data + fileRow * rowBytes, sourceWidth, destination + static_cast<usize>(y) * destinationWidth,
                    destinationWidth);
  }
  return 0;
}

}  // namespace velmora
