// Sampling a screenshot down to a thumbnail. The arithmetic is fixed:
// double precision, the steps added up one by one, each offset truncated
// toward zero, so that every thumbnail comes out the same on the console and
// in the model. When both steps are whole numbers (480 x 272 rows into the
// 240 x 136 thumbnail: both are 2) every sum and product of that rule is an
// exact integer, well inside a double's 53 bits since the rows fit in 4 GiB,
// so integer arithmetic gives the same offsets without a floating-point
// operation: thumbnail pixel (x, y) is source pixel (stepX x, stepY y) from
// the top.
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

void sampleSteppedRow(const u8* data, u32 dataBytes, u32 sourceWidth, u32 sourceHeight, double sy,
                      double stepX, u16* destination, u32 destinationWidth) {
  // The file's last row is the image's top row.
  const s64 top = static_cast<s64>(bmp::kBytesPerPixel) * sourceWidth * (sourceHeight - 1);
  // A sample is three bytes from its offset on; one that would reach outside
  // the data (only a source smaller than the thumbnail gets there) is black.
  const s64 lastSample = static_cast<s64>(dataBytes) - static_cast<s64>(bmp::kBytesPerPixel);
  const double t = static_cast<double>(sourceWidth) * sy;
  double sx = 0.0;
  for (u32 x = 0; x < destinationWidth; ++x) {
    const s64 at = top + static_cast<s64>(3.0 * (sx - t));
    destination[x] = at >= 0 && at <= lastSample ? sampleAt(data + at) : colorTo5551(kOpaque);
    sx += stepX;
  }
}

s32 scaleToThumbnail(const u8* data, u32 dataBytes, u32 sourceWidth, u32 sourceHeight, u16* destination,
                     u32 destinationWidth, u32 destinationHeight) {
  if (sourceWidth == 0 || sourceHeight == 0) return -1;
  if (static_cast<u64>(sourceWidth) * sourceHeight * bmp::kBytesPerPixel > dataBytes) return -1;
  if (destinationHeight == 0 || destinationWidth == 0) return 0;

  if (hasWholeSteps(sourceWidth, sourceHeight, destinationWidth, destinationHeight)) {
    const u32 stepX = sourceWidth / destinationWidth;
    const u32 stepY = sourceHeight / destinationHeight;
    const usize rowBytes = static_cast<usize>(bmp::kBytesPerPixel) * sourceWidth;
    for (u32 y = 0; y < destinationHeight; ++y) {
      const u32 fileRow = sourceHeight - 1 - y * stepY;
      sampleWholeStepRow(data + fileRow * rowBytes, stepX, destination + static_cast<usize>(y) * destinationWidth,
                         destinationWidth);
    }
    return 0;
  }
  const double stepX = static_cast<double>(sourceWidth) / static_cast<double>(destinationWidth);
  const double stepY = static_cast<double>(sourceHeight) / static_cast<double>(destinationHeight);
  double sy = 0.0;
  for (u32 y = 0; y < destinationHeight; ++y) {
    sampleSteppedRow(data, dataBytes, sourceWidth, sourceHeight, sy, stepX,
                     destination + static_cast<usize>(y) * destinationWidth, destinationWidth);
    sy += stepY;
  }
  return 0;
}

}  // namespace velmora
