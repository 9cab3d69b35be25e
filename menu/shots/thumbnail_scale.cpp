// Sampling a screenshot down to a thumbnail. The arithmetic is fixed:
// double precision, the steps added up one by one, each offset truncated
// toward zero, so that every thumbnail comes out the same on the console and
// in the model. With 480 x 272 rows and a 240 x 136 thumbnail both steps are
// exactly 2, and thumbnail pixel (x, y) is screen pixel (2x, 2y).
#include "menu/shots/bmp_format.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/menu_color.h"

namespace velmora {
namespace {

// Every thumbnail pixel is opaque; the sampled channels go below this.
constexpr MenuColor kOpaque = 0xFF000000;

}  // namespace

s32 scaleToThumbnail(const u8* data, u32 dataBytes, u32 sourceWidth, u32 sourceHeight, u16* destination,
                     u32 destinationWidth, u32 destinationHeight) {
  if (sourceWidth == 0 || sourceHeight == 0) return -1;
  if (static_cast<u64>(sourceWidth) * sourceHeight * bmp::kBytesPerPixel > dataBytes) return -1;
  if (destinationHeight == 0 || destinationWidth == 0) return 0;

  const double stepX = static_cast<double>(sourceWidth) / static_cast<double>(destinationWidth);
  const double stepY = static_cast<double>(sourceHeight) / static_cast<double>(destinationHeight);
  // The file's last row is the image's top row.
  const s64 top = static_cast<s64>(bmp::kBytesPerPixel) * sourceWidth * (sourceHeight - 1);
  // A sample is three bytes from its offset on; one that would reach outside
  // the data (only a source smaller than the thumbnail gets there) is black.
  const s64 lastSample = static_cast<s64>(dataBytes) - static_cast<s64>(bmp::kBytesPerPixel);
  const double width = static_cast<double>(sourceWidth);

  double sy = 0.0;
  for (u32 y = 0; y < destinationHeight; ++y) {
    const double t = width * sy;
    u16* row = destination + static_cast<usize>(y) * destinationWidth;
    double sx = 0.0;
    for (u32 x = 0; x < destinationWidth; ++x) {
      const s64 at = top + static_cast<s64>(3.0 * (sx - t));
      MenuColor color = kOpaque;
      if (at >= 0 && at <= lastSample) {
        const u8* sample = data + at;
        color += (static_cast<u32>(sample[0]) << 16) + (static_cast<u32>(sample[1]) << 8) + sample[2];
      }
      row[x] = colorTo5551(color);
      sx += stepX;
    }
    sy += stepY;
  }
  return 0;
}

}  // namespace velmora
