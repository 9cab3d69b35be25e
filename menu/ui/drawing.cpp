/*
 * Draws boxes, black areas and 5551 images by writing pixels straight into the frame buffer. The
 * drawing functions first cut their rectangle to the visible screen and stop if nothing is left,
 * then run a row loop compiled for 16-bit or 32-bit pixels. Those loops rely on a clip that is not
 * empty and check no bounds themselves. Erasing a notice writes no pixels here but hands over to
 * the notice backup.
 */
#include "menu/ui/drawing.h"

#include "menu/ui/frame_access.h"
#include "menu/ui/notice_backup.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

template <typename Pixel>
void fillRows(const DrawTarget& t, const frame::Clip& c, Pixel value) {
  for (s32 row = c.y0; row < c.y1; ++row) {
    Pixel* p = frame::rowPixels<Pixel>(t, c.x0, c.x1, row);
    for (s32 col = c.x0; col < c.x1; ++col) *p++ = value;
  }
}

template <typename Pixel>
void drawBoxRows(const DrawTarget& t, const frame::Clip& c, s32 x, s32 y, s32 w, s32 h,
                 Pixel fill, Pixel frameValue) {
  // The frame's place comes from the uncut box, so a cut side shows no frame: with x = -5 and w =
  // 10 the left column is off screen and lastCol is 4.
  const s32 lastCol = x + w - 1;
  const s32 lastRow = y + h - 1;
  for (s32 row = c.y0; row < c.y1; ++row) {
    Pixel* p = frame::rowPixels<Pixel>(t, c.x0, c.x1, row);
    Pixel* const end = p + (c.x1 - c.x0);
    // A row is filled whole, then its two frame columns (where the clip
    // keeps them) are set: no test per pixel.
    const Pixel value = row == y || row == lastRow ? frameValue : fill;
    for (Pixel* q = p; q != end; ++q) *q = value;
    if (x >= c.x0 && x < c.x1) p[x - c.x0] = frameValue;
    if (lastCol >= c.x0 && lastCol < c.x1) p[lastCol - c.x0] = frameValue;
  }
}

template <typename Pixel, typename Convert>
void blitRows(const DrawTarget& t, const frame::Clip& c, s32 x, s32 y, const ImageBuffer& image,
              Convert convert) {
  for (s32 row = c.y0; row < c.y1; ++row) {
    // Skips the part of the image that was cut away: drawn at x = -3, each row starts with source
    // column 3.
    const u32 first = static_cast<u32>(row - y) * image.width + static_cast<u32>(c.x0 - x);
    const u16* source = platform::toPointer<u16>(image.pixels + first * 2);
    Pixel* p = frame::rowPixels<Pixel>(t, c.x0, c.x1, row);
    for (s32 col = c.x0; col < c.x1; ++col) *p++ = static_cast<Pixel>(convert(*source++));
  }
}

}  // namespace

void fillEraseRect(s32 x0, s32 y0, s32 x1, s32 y1) {
  const DrawTarget& t = frame::target();
  // 64 bits are needed because the distance between two s32 corners can reach 4294967295.
  const s64 left = x0 < x1 ? x0 : x1;
  const s64 top = y0 < y1 ? y0 : y1;
  const s64 w = static_cast<s64>(x0 < x1 ? x1 : x0) - left;
  const s64 h = static_cast<s64>(y0 < y1 ? y1 : y0) - top;
  const frame::Clip c = frame::clip(t, left, top, w, h);
  if (c.empty()) return;
  // Unknown formats need no check here, since zero is written whatever the layout; they are
  // handled as 2-byte pixels.
  if (t.pixelFormat == kPixelFormat8888) {
    fillRows<u32>(t, c, 0);
  } else {
    fillRows<u16>(t, c, 0);
  }
}

void eraseNotice(s32 x, s32 y, s32 /*length*/) { putBackUnderNotice(x, y); }

void drawBox(s32 x, s32 y, s32 w, s32 h, MenuColor fill, MenuColor frameColor) {
  const DrawTarget& t = frame::target();
  if (!isKnownPixelFormat(t.pixelFormat)) return;
  const frame::Clip c = frame::clip(t, x, y, w, h);
  if (c.empty()) return;
  const u32 fillValue = colorToPixel(fill, t.pixelFormat);
  const u32 frameValue = colorToPixel(frameColor, t.pixelFormat);
  if (t.pixelFormat == kPixelFormat8888) {
    drawBoxRows<u32>(t, c, x, y, w, h, fillValue, frameValue);
  } else {
    drawBoxRows<u16>(t, c, x, y, w, h, static_cast<u16>(fillValue), static_cast<u16>(frameValue));
  }
}

void blitImage(s32 x, s32 y, const ImageBuffer& image) {
  const DrawTarget& t = frame::target();
  if (!isKnownPixelFormat(t.pixelFormat) || image.height == 0 || isEmpty(image)) return;
  // The size is always worked out for 5551, whatever the target's format. A result of 0 means no
  // width or a size beyond 32 bits, and both are refused.
  const u32 needed = frame::imageBytes(image.width, image.height, kPixelFormat5551);
  if (needed == 0 || image.byteSize < needed) return;
  const frame::Clip c = frame::clip(t, x, y, image.width, image.height);
  if (c.empty()) return;
  switch (t.pixelFormat) {
    case kPixelFormat5650:
      // Widening first lets full green stay full: 31 becomes 255, which gives 63 in six bits.
      blitRows<u16>(t, c, x, y, image, [](u16 p) { return colorTo5650(expand5551(p)); });
      break;
    case kPixelFormat5551:
      blitRows<u16>(t, c, x, y, image, [](u16 p) { return p; });
      break;
    case kPixelFormat4444:
      blitRows<u16>(t, c, x, y, image, [](u16 p) { return colorTo4444(expand5551(p)); });
      break;
    // Only 8888 gets here, as unknown formats were turned away above.
    default:
      blitRows<u32>(t, c, x, y, image, [](u16 p) { return expand5551(p); });
      break;
  }
}

}  // namespace velmora
