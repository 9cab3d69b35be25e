/*
 * Paints a fixed scene in overlapping layers, where later boxes cover earlier ones, and builds a
 * black BMP in memory whose pixels can be located by offset.
 */
#include "tools/scenes/scenes.h"

#include "menu/shots/bmp_format.h"
#include "menu/ui/drawing.h"

namespace scenes {

void drawGameBackground(velmora::MenuColor skyTop) {
  using velmora::drawBox;
  const u32 r = skyTop & 0xff, g = (skyTop >> 8) & 0xff, b = (skyTop >> 16) & 0xff;
  for (s32 y = 0; y < 272; y += 4) {
    const u32 shade = static_cast<u32>(y) * 160 / 272;
    // rgb() neither masks nor clamps, and shade reaches 157, so skyTop needs red and green up to
    // 177 and blue from 52 to keep channels from spilling into each other.
    const velmora::MenuColor sky = rgb(r + shade / 2, g + shade / 2, b - shade / 3);
    drawBox(0, y, 480, 4, sky, sky);
  }
  for (s32 x = 0; x < 480; x += 8) {
    // Ranges from 126 to 198, so the height below stays positive; x = 48 gives 150 + 36 - 12 =
    // 174.
    const s32 hill = 150 + ((x * 7) % 50) - ((x / 40) % 3) * 12;
    drawBox(x, hill, 8, 200 - hill, rgb(40, 140, 60), rgb(30, 110, 45));
  }
  for (s32 y = 200; y < 272; y += 12) {
    for (s32 x = 0; x < 480; x += 16) {
      const bool dark = ((x / 16) + (y / 12)) % 2 == 0;
      drawBox(x, y, 16, 12, dark ? rgb(150, 90, 40) : rgb(190, 120, 60), rgb(90, 50, 20));
    }
  }
  drawBox(300, 176, 24, 24, rgb(230, 200, 40), rgb(120, 90, 0));
}

std::string blankScreenshot() {
  namespace bmp = velmora::bmp;
  std::string file(bmp::kShotFileBytes, '\0');
  auto le32 = [&](u32 at, u32 value) {
    for (u32 i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  le32(bmp::kOffsetFileSize, bmp::kShotFileBytes);
  le32(bmp::kOffsetPixelOffset, bmp::kHeaderBytes);
  le32(bmp::kOffsetInfoSize, bmp::kInfoHeaderBytes);
  le32(bmp::kOffsetWidth, bmp::kShotWidth);
  le32(bmp::kOffsetHeight, bmp::kShotHeight);
  // One byte is enough here, as the zero fill supplies the high byte.
  file[bmp::kOffsetPlanes] = 1;
  file[bmp::kOffsetBitsPerPixel] = 24;
  le32(bmp::kOffsetPixelBytes, bmp::kShotPixelBytes);
  return file;
}

u32 screenshotPixelOffset(u32 x, u32 y) {
  namespace bmp = velmora::bmp;
  // Rows need no padding: 480 * 3 = 1440 is a multiple of 4.
  return bmp::kHeaderBytes + ((bmp::kShotHeight - 1 - y) * bmp::kShotWidth + x) * 3;
}

}  // namespace scenes
