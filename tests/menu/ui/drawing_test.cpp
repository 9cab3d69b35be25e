/*
 * Checks the menu's pixel work: converting colours, blitting images, drawing and erasing boxes,
 * and saving and restoring parts of the screen. The fixture tests pick a pixel format with
 * useFormat, usually prepare the frame with a sentinel or pattern, make the call, then read back
 * single pixels or compare the whole frame. Formats 0 to 3 are 5650, 5551, 4444 and 8888, and the
 * number also indexes the tables of expected values. The format has to be chosen before the frame
 * is filled or read, since it decides how wide a pixel is. The ScreenBackup tests also follow the
 * memory blocks that hold captured images through shotBlocks().
 */
#include <gtest/gtest.h>

#include "menu/ui/drawing.h"
#include "menu/ui/menu_color.h"
#include "tests/menu/ui/ui_fixture.h"

namespace ui_test {
namespace {

using namespace velmora;

constexpr u32 kSentinel16 = 0xA5A5;
constexpr u32 kSentinel32 = 0xA5A5A5A5;

// Colours carry red in the low byte, then green, blue and alpha. For 0x80402010 in 4444 the top
// four bits of each channel are 1, 2, 4 and 8 from red up to alpha, which gives 0x8421.
struct ColorCase {
  MenuColor color;
  u16 as5650, as5551, as4444;
};

TEST(MenuColor, ConvertsEachChannelByItsTopBits) {
  const ColorCase cases[] = {
      {0xC8C8C8, 0xCE59, 0x6739, 0x0CCC},      // the default ForegroundInfoColor
      {0x0000FF, 0x001F, 0x001F, 0x000F},      // red in the low bits
      {0x00FF00, 0x07E0, 0x03E0, 0x00F0},      // green: 6 bits in 5650, 5 in 5551
      {0xFF0000, 0xF800, 0x7C00, 0x0F00},      // blue on top
      {0x070307, 0x0000, 0x0000, 0x0000},      // below the kept bits: truncated, not rounded
      {0x00FFFFFF, 0xFFFF, 0x7FFF, 0x0FFF},    // zero top byte: no alpha
      {0x01FFFFFF, 0xFFFF, 0xFFFF, 0x0FFF},    // any top bit sets the 5551 alpha
      {0xF0000000, 0x0000, 0x8000, 0xF000},    // alpha alone
      {0x80402010, 0x4102, 0xA082, 0x8421},
  };
  for (const ColorCase& c : cases) {
    EXPECT_EQ(colorTo5650(c.color), c.as5650) << std::hex << c.color;
    EXPECT_EQ(colorTo5551(c.color), c.as5551) << std::hex << c.color;
    EXPECT_EQ(colorTo4444(c.color), c.as4444) << std::hex << c.color;
  }
}

// A 5-bit value v becomes (v << 3) | (v >> 2), so 31 reaches 0xFF exactly and 1 becomes 8. The
// single alpha bit becomes 0x00 or 0xFF.
TEST(MenuColor, Expands5551ByRepeatingTopBits) {
  const struct {
    u16 pixel;
    MenuColor color;
  } cases[] = {
      {0x801F, 0xFF0000FF}, {0x7FFF, 0x00FFFFFF}, {0x0000, 0x00000000},
      {0x0421, 0x00080808}, {0xFC00, 0xFFFF0000}, {0x03E0, 0x0000FF00},
      {0x4210, 0x00848484},  // 16 -> 0x84
  };
  for (const auto& c : cases) EXPECT_EQ(expand5551(c.pixel), c.color) << std::hex << c.pixel;
}

class Drawing : public UiTest {};

// An image of 5551 pixels in the user partition, as the thumbnail loader leaves one.
ImageBuffer makeImage(u32 width, u32 height, std::initializer_list<u16> pixels, u32 at = 0x08900000) {
  // Images made with the default address share the same memory, so a second one overwrites the
  // first. The list should hold width * height values, because the byte size is computed from the
  // dimensions and not from the list.
  u16* p = platform::toPointer<u16>(at);
  u32 i = 0;
  for (u16 value : pixels) p[i++] = value;
  return {at, width * height * 2, width, height, 3};
}

TEST_F(Drawing, BlitConvertsEachSourcePixelToTheTargetFormat) {
  // Indexed by format. The source is 5551, so each value is the expanded pixel converted again:
  // 0x0421 expands to 8, 8, 8, which leaves 1, 2, 1 in 5650 (0x0841) and nothing in 4444.
  const u32 red[] = {0x001F, 0x801F, 0xF00F, 0xFF0000FF};    // opaque pure red
  const u32 white[] = {0xFFFF, 0x7FFF, 0x0FFF, 0x00FFFFFF};  // white, alpha clear
  const u32 dark[] = {0x0841, 0x0421, 0x0000, 0x00080808};   // 1, 1, 1
  for (s32 f : kAllFormats) {
    useFormat(f);
    // The sentinel is as wide as a pixel of the format, so an untouched pixel reads back equal to
    // it.
    const u32 sentinel = f == 3 ? kSentinel32 : kSentinel16;
    fillFrame(sentinel);
    // 3 x 2 at (477, 10): the rows of the destination are bufferWidth apart.
    const ImageBuffer image = makeImage(3, 2, {0x801F, 0x7FFF, 0x0421, 0x7FFF, 0x0421, 0x801F});
    blitImage(477, 10, image);
    EXPECT_EQ(pixel(477, 10), red[f]) << f;
    EXPECT_EQ(pixel(478, 10), white[f]) << f;
    EXPECT_EQ(pixel(479, 10), dark[f]) << f;
    EXPECT_EQ(pixel(477, 11), white[f]) << f;
    EXPECT_EQ(pixel(478, 11), dark[f]) << f;
    EXPECT_EQ(pixel(479, 11), red[f]) << f;
    EXPECT_EQ(pixel(476, 10), sentinel);
    EXPECT_EQ(pixel(480, 10), sentinel);  // past the visible width
    EXPECT_EQ(pixel(477, 12), sentinel);
  }
}

TEST_F(Drawing, BlitDrawsNothingForUnknownFormatsEmptyOrShortImages) {
  useFormat(1);
  fillFrame(kSentinel16);
  const auto before = frameBytes();
  ImageBuffer image = makeImage(2, 2, {1, 2, 3, 4});
  useFormat(4);
  blitImage(0, 0, image);
  // Back to a known format, so that the images below are refused for their own defects and not for
  // the format.
  useFormat(1);
  ImageBuffer noRows = image;
  noRows.height = 0;
  blitImage(0, 0, noRows);
  ImageBuffer empty = image;
  empty.pixels = 0;
  blitImage(0, 0, empty);
  ImageBuffer shortBlock = image;
  // Four pixels of 2 bytes need 8 bytes, so this block is one byte short.
  shortBlock.byteSize = 7;  // does not cover 2 x 2 pixels
  blitImage(0, 0, shortBlock);
  EXPECT_EQ(frameBytes(), before);
}

// Expected pixel of a box at (x, y), w x h, or the sentinel outside it.
u32 boxPixel(s32 px, s32 py, s32 x, s32 y, s32 w, s32 h, u32 fill, u32 frame, u32 sentinel) {
  if (px < x || px >= x + w || py < y || py >= y + h) return sentinel;
  // The frame is tested before the fill, so a box one or two pixels wide or high is all frame.
  if (py == y || py == y + h - 1 || px == x || px == x + w - 1) return frame;
  return fill;
}

TEST_F(Drawing, BoxHasAOnePixelFrameAroundItsFillInEveryFormat) {
  const MenuColor fill = 0x00336699;
  const MenuColor frame = 0x01FFFFFF;
  // Only the first box has an interior, 4 x 3 pixels; the others are too thin and must come out as
  // frame alone.
  const struct {
    s32 x, y, w, h;
  } boxes[] = {{10, 20, 6, 5}, {0, 0, 1, 1}, {3, 3, 2, 7}, {100, 50, 9, 2}};
  for (s32 f : kAllFormats) {
    useFormat(f);
    const u32 sentinel = f == 3 ? kSentinel32 : kSentinel16;
    for (const auto& b : boxes) {
      fillFrame(sentinel);
      drawBox(b.x, b.y, b.w, b.h, fill, frame);
      // The scan takes in a margin of two pixels around the box to catch stray writes, and starts
      // at 0 where the margin would leave the screen.
      for (s32 py = b.y - 2 < 0 ? 0 : b.y - 2; py < b.y + b.h + 2; ++py) {
        for (s32 px = b.x - 2 < 0 ? 0 : b.x - 2; px < b.x + b.w + 2; ++px) {
          ASSERT_EQ(pixel(px, py), boxPixel(px, py, b.x, b.y, b.w, b.h, colorToPixel(fill, f),
                                            colorToPixel(frame, f), sentinel))
              << "format " << f << " box " << b.x << "," << b.y << " pixel " << px << "," << py;
        }
      }
    }
  }
}

TEST_F(Drawing, BoxFrameAlphaIn5551FollowsTheColoursTopByte) {
  useFormat(1);
  drawBox(0, 0, 4, 4, 0, 0x01FFFFFF);
  EXPECT_EQ(pixel(0, 0), 0xFFFFu);
  // Drawn over the first box, so the alpha bit set there must be cleared again.
  drawBox(0, 0, 4, 4, 0, 0x00FFFFFF);
  EXPECT_EQ(pixel(0, 0), 0x7FFFu);
}

TEST_F(Drawing, BoxDrawsNothingWithoutAreaOrKnownFormat) {
  useFormat(0);
  fillFrame(kSentinel16);
  const auto before = frameBytes();
  drawBox(10, 10, 5, 0, 0x1234, 0x5678);  // a zero height must not write the row above
  drawBox(10, 10, 0, 5, 0x1234, 0x5678);
  drawBox(10, 10, -3, 5, 0x1234, 0x5678);
  useFormat(7);
  drawBox(10, 10, 5, 5, 0x1234, 0x5678);
  EXPECT_EQ(frameBytes(), before);
}

TEST_F(Drawing, ShapesReachingOffTheScreenAreCutAtItsEdges) {
  useFormat(0);
  fillFrame(kSentinel16);
  // Covers columns 470 to 509 and rows 260 to 299, of which only those up to 479 and 271 are on
  // the screen. Fill and frame share one colour, so the check does not depend on which of them
  // lands at the cut.
  drawBox(470, 260, 40, 40, 0x0000FF, 0x0000FF);
  EXPECT_EQ(pixel(479, 271), 0x001Fu);
  EXPECT_EQ(pixel(480, 265), kSentinel16);  // past the width, inside the row
  EXPECT_EQ(pixel(0, 0), kSentinel16);
  drawBox(-5, -5, 8, 8, 0x00FF00, 0x00FF00);
  EXPECT_EQ(pixel(0, 0), 0x07E0u);
  EXPECT_EQ(pixel(2, 2), 0x07E0u);
  EXPECT_EQ(pixel(3, 3), kSentinel16);
  // Column -1 of row 1 has the same address as the last column of row 0, so a missing cut on the
  // left would show here.
  EXPECT_EQ(pixel(kBufferWidth - 1, 0), kSentinel16);  // no wrap into the row above
}

TEST_F(Drawing, EraseFillsBetweenCornersGivenInAnyOrder) {
  useFormat(1);
  const struct {
    s32 x0, y0, x1, y1;
  } corners[] = {{10, 20, 2, 4}, {2, 4, 10, 20}, {2, 20, 10, 4}, {10, 4, 2, 20}};
  // All four pairs name the same rectangle. The larger coordinates are exclusive: column 10 and
  // row 20 stay untouched.
  for (const auto& c : corners) {
    fillFrame(kSentinel16);
    fillEraseRect(c.x0, c.y0, c.x1, c.y1);
    for (s32 y = 0; y < 24; ++y) {
      for (s32 x = 0; x < 14; ++x) {
        const bool inside = x >= 2 && x < 10 && y >= 4 && y < 20;  // 8 x 16 from (2, 4)
        ASSERT_EQ(pixel(x, y), inside ? 0u : kSentinel16) << x << "," << y;
      }
    }
  }
  fillFrame(kSentinel16);
  const auto before = frameBytes();
  fillEraseRect(2, 4, 10, 4);  // no height
  EXPECT_EQ(frameBytes(), before);
}

// Black in every format, whole pixels: in 8888 the rectangle's full width.
TEST_F(Drawing, EraseMakesEveryPixelOfTheRectangleBlackInEveryFormat) {
  for (s32 f : kAllFormats) {
    useFormat(f);
    const u32 sentinel = f == 3 ? kSentinel32 : kSentinel16;
    fillFrame(sentinel);
    fillEraseRect(0, 0, 20, 3);
    for (s32 y = 0; y < 4; ++y) {
      for (s32 x = 0; x < 22; ++x) {
        ASSERT_EQ(pixel(x, y), x < 20 && y < 3 ? 0u : sentinel) << f << ": " << x << "," << y;
      }
    }
  }
}

class ScreenBackup : public UiTest {};

TEST_F(ScreenBackup, CaptureThenRestoreLeavesTheFrameAsItWasInEveryFormat) {
  for (s32 f : kAllFormats) {
    useFormat(f);
    fillPattern();
    const auto before = frameBytes();
    ImageBuffer menu{};
    ImageBuffer pane{};
    ASSERT_EQ(captureImage(menu, 0, 0, 242, 214), 0);
    // The pane spans rows 134 to 271 and overlaps the menu's rows 134 to 213. Both are captured
    // before anything is drawn, so the shared rows hold the same pixels in both images and the
    // order of the restores does not matter.
    ASSERT_EQ(captureImage(pane, 0, 134, 242, 138), 0);
    EXPECT_EQ(menu.width, 242u);
    EXPECT_EQ(menu.height, 214u);
    EXPECT_EQ(menu.byteSize, 242u * 214u * bytesPerPixel(f));
    EXPECT_EQ(shotBlocks().allocatedSizes.front(), menu.byteSize);
    drawBox(0, 0, 242, 272, 0x123456, 0xABCDEF);
    restoreImage(menu, 0, 0);
    restoreImage(pane, 0, 134);
    EXPECT_EQ(frameBytes(), before) << "format " << f;
    releaseImage(menu);
    releaseImage(pane);
    // The size check above reads the first recorded allocation, so the record must start afresh
    // for the next format.
    shotBlocks().reset();
  }
}

TEST_F(ScreenBackup, RestoreCopiesBackExactlyTheCapturedRectangle) {
  useFormat(3);
  fillPattern();
  ImageBuffer image{};
  ASSERT_EQ(captureImage(image, 10, 20, 30, 40), 0);
  const u32 inside = pixel(25, 35);
  const u32 corner = pixel(39, 59);
  // Wipes the frame after the capture, so the expected pixels can only come from the saved block.
  // The rectangle ends at column 39 and row 59.
  fillFrame(kSentinel32);
  restoreImage(image, 10, 20);
  EXPECT_EQ(pixel(25, 35), inside);
  EXPECT_EQ(pixel(39, 59), corner);
  EXPECT_EQ(pixel(40, 59), kSentinel32);
  EXPECT_EQ(pixel(39, 60), kSentinel32);
  EXPECT_EQ(pixel(9, 20), kSentinel32);
}

TEST_F(ScreenBackup, WithoutMemoryTheImageStaysEmptyAndRestoreErasesItsArea) {
  useFormat(1);
  fillFrame(kSentinel16);
  shotBlocks().available = false;
  ImageBuffer image{};
  EXPECT_EQ(captureImage(image, 0, 0, 242, 214), -1);
  EXPECT_EQ(image.pixels, 0u);
  EXPECT_EQ(image.byteSize, 0u);
  EXPECT_EQ(image.blockId, -1);
  // The image is the only source of the area's size here, so a failed capture must still leave
  // width and height in it.
  restoreImage(image, 0, 0);
  EXPECT_EQ(pixel(0, 0), 0u);
  EXPECT_EQ(pixel(241, 213), 0u);
  EXPECT_EQ(pixel(242, 0), kSentinel16);
  EXPECT_EQ(pixel(0, 214), kSentinel16);
  releaseImage(image);  // empty: nothing to give back
  EXPECT_TRUE(shotBlocks().freedIds.empty());
}

TEST_F(ScreenBackup, ReleaseGivesTheBlockBackOnceAndARecaptureFreesTheOldBlock) {
  useFormat(0);
  ImageBuffer image{};
  ASSERT_EQ(captureImage(image, 0, 0, 8, 8), 0);
  const SceUID first = image.blockId;
  // Capturing into an image that still owns a block frees that block first or afterwards, but
  // exactly once.
  ASSERT_EQ(captureImage(image, 0, 0, 8, 8), 0);
  ASSERT_EQ(shotBlocks().freedIds.size(), 1u);
  EXPECT_EQ(shotBlocks().freedIds[0], first);
  const SceUID second = image.blockId;
  releaseImage(image);
  // The second release finds the image empty and must not free the block again; the count stays at
  // two.
  releaseImage(image);
  ASSERT_EQ(shotBlocks().freedIds.size(), 2u);
  EXPECT_EQ(shotBlocks().freedIds[1], second);
  EXPECT_EQ(image.pixels, 0u);
}

TEST_F(ScreenBackup, RestoreInAWiderFormatThanCapturedErasesInstead) {
  useFormat(1);
  fillPattern();
  ImageBuffer image{};
  ASSERT_EQ(captureImage(image, 0, 0, 16, 16), 0);  // 2 bytes a pixel
  useFormat(3);
  // The block holds 16 x 16 x 2 = 512 bytes, while 8888 would need 1024.
  restoreImage(image, 0, 0);  // would need 4 bytes a pixel: never read past the block
  EXPECT_EQ(pixel(15, 15), 0u);
}

}  // namespace
}  // namespace ui_test
