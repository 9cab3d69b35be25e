/*
 * Checks thumbnails from the saved picture to the final pixels, first through the console model
 * and then piece by piece on host buffers. The console tests paint a frame, write it as a
 * screenshot, load it back into an ImageBuffer and compare it with the frame still in video
 * memory. The later tests call the blurs and the scaler directly, with canary words around the
 * pixels. Buffers are filled with a known value beforehand, so that a pixel left alone can be told
 * from one written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "menu/shots/bmp_format.h"
#include "menu/shots/image_memory.h"
#include "menu/shots/screenshot.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/drawing.h"
#include "menu/ui/menu_color.h"
#include "model/io/io.h"
#include "tests/menu/shots/shots_fixture.h"

namespace shots_test {
namespace {

using namespace velmora;

// Neither black nor a possible sample: sampled pixels carry the alpha bit 0x8000, which this value
// lacks.
constexpr u16 kUntouched = 0x1234;
// Has the top bit set, which blurred pixels lack, so a blur that writes over a canary cannot leave
// it looking intact.
constexpr u16 kCanary16 = 0xA5A5;
constexpr u32 kPixels = kThumbnailWidth * kThumbnailHeight;

class Thumbnail : public ShotsTest {
 protected:
  Thumbnail() { EXPECT_EQ(allocThumbnail(thumb), 0); }
  // Runs before the base class destroys the console that owns the block.
  ~Thumbnail() override { releaseImage(thumb); }

  u16* pixels() { return platform::toPointer<u16>(thumb.pixels); }
  u16 at(u32 x, u32 y) { return pixels()[y * kThumbnailWidth + x]; }
  void fillThumb(u16 value) { std::fill(pixels(), pixels() + kPixels, value); }
  std::vector<u16> thumbPixels() { return {pixels(), pixels() + kPixels}; }

  // A screenshot of the frame shown, written as a save would.
  void saveShot(const char* path = kShotPath) {
    SceUID id = -1;
    u8* block = static_cast<u8*>(allocShotBlock(bmp::kShotFileBytes, &id));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(writeScreenshotBmp(frameTop, block, frameFormat, path), 0);
    // Given back before any load, so that shotBlocks() afterwards counts the thumbnail's block and
    // whatever a load failed to return.
    freeShotBlock(id);
  }

  ImageBuffer thumb{};
};

TEST_F(Thumbnail, TakesA240By136Block) {
  EXPECT_NE(thumb.pixels, 0u);
  EXPECT_EQ(thumb.pixels % kShotBlockAlignment, 0u);
  EXPECT_EQ(thumb.width, 240u);
  EXPECT_EQ(thumb.height, 136u);
  // Two bytes a pixel: 240 x 136 x 2.
  EXPECT_EQ(thumb.byteSize, 65280u);
  EXPECT_GE(thumb.blockId, 0);

  exhaustPartitions();
  console.partitions().lockVolatileForGame();
  // Starts with distinct non-zero values, so the checks can tell that a failed allocation clears
  // the pixel address but keeps the width and byte size.
  ImageBuffer none{0x1000, 5, 7, 9, 3};
  EXPECT_EQ(allocThumbnail(none), -1);
  EXPECT_EQ(none.pixels, 0u);
  EXPECT_EQ(none.width, 7u);  // the rest as it was
  EXPECT_EQ(none.byteSize, 5u);
  console.partitions().unlockVolatileForGame();
}

// With 480 x 272 and 240 x 136 both steps are exactly 2: every thumbnail
// pixel is the screen's (2x, 2y), a 5551 screen pixel coming back as itself
// with the alpha bit set.
TEST_F(Thumbnail, SamplesEveryOtherPixelOfEveryOtherRow) {
  // Format 1 survives the trip through the file: a 5-bit channel is widened by a shift and cut
  // back by the same amount, as in 31 to 248 to 31. The expected value can therefore be read
  // straight from the frame.
  showFrame(1);
  paint(pattern);
  saveShot();
  fillThumb(kUntouched);
  ASSERT_EQ(loadThumbnailBmp(kShotPath, thumb, 0), kThumbnailLoaded);
  for (u32 y = 0; y < kThumbnailHeight; ++y) {
    for (u32 x = 0; x < kThumbnailWidth; ++x) {
      ASSERT_EQ(at(x, y), static_cast<u16>(pixel(2 * x, 2 * y) | 0x8000)) << x << "," << y;
    }
  }
  EXPECT_EQ(shotBlocks(), 1u);  // the thumbnail's own; the file's pixels went back

  showFrame(3);
  // The painted alpha is 0, yet 0xFFFF is expected: the file has no alpha, and the loader sets the
  // bit itself.
  paint([](u32, u32) { return 0x00FFFFFFu; });
  saveShot();
  ASSERT_EQ(loadThumbnailBmp(kShotPath, thumb, 0), kThumbnailLoaded);
  EXPECT_TRUE(std::all_of(pixels(), pixels() + kPixels, [](u16 p) { return p == 0xFFFF; }));
}

TEST_F(Thumbnail, OfASlotIsItsScreenshotOrBlack) {
  showFrame(1);
  paint(pattern);
  saveShot("ms0:/PSP/SAVESTATE/globalstate_x.bmp");
  fillThumb(kUntouched);
  loadSlotThumbnail(thumb, 'x', 9, 0);  // the slot screen passes the set offset as the flag
  // Thumbnail pixel (7, 5) is screen pixel (14, 10). A non-zero flag selects the globalstate file;
  // the value 9 itself does not matter beyond that.
  EXPECT_EQ(at(7, 5), static_cast<u16>(pixel(14, 10) | 0x8000));

  fillThumb(kUntouched);
  // Same letter, flag 0: the global picture exists but must not stand in for the missing local
  // one, and the filler has to be overwritten with black.
  loadSlotThumbnail(thumb, 'x', 0, 0);  // the local slot has no screenshot
  EXPECT_TRUE(std::all_of(pixels(), pixels() + kPixels, [](u16 p) { return p == 0; }));
}

// Builds a header without pixels. The fields are unsigned, so negative sizes are passed as their
// 32-bit patterns: 0xFFFFFE20 is -480 and 0xFFFFFEF0 is -272.
std::vector<u8> headerWith(u32 width, u32 height, u32 pixelBytes) {
  std::vector<u8> header(54, 0);
  header[0] = 'B';
  header[1] = 'M';
  bmp::writeLe32(&header[18], width);
  bmp::writeLe32(&header[22], height);
  bmp::writeLe32(&header[34], pixelBytes);
  return header;
}

// Nothing of the file is trusted: every refusal leaves the thumbnail as it
// was, closes the file and gives back any block.
TEST_F(Thumbnail, RefusesFilesItCannotUse) {
  const std::vector<u8> good = headerWith(480, 272, 391680);
  std::vector<u8> shortPixels = good;
  // One byte less than the header promises, so the header passes and the pixel data is what gets
  // refused.
  shortPixels.resize(54 + 391679, 0x33);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    s32 result;
  };
  // The two huge pictures aim at 32-bit arithmetic. 0x7FFFFFFF x 3 wraps to 0x7FFFFFFD and 0x10000
  // x 0x10000 x 3 wraps to 0, both below the stated size, so a wrapped product would let them
  // through.
  const Case cases[] = {
      {"empty", {}, kThumbnailBadHeader},
      {"53 bytes", std::vector<u8>(good.begin(), good.end() - 1), kThumbnailBadHeader},
      {"pixels one byte short", shortPixels, kThumbnailShortPixels},
      {"header only", good, kThumbnailShortPixels},
      {"width 0", headerWith(0, 272, 391680), kThumbnailBadHeader},
      {"height 0", headerWith(480, 0, 391680), kThumbnailBadHeader},
      {"negative width", headerWith(0xFFFFFE20, 272, 391680), kThumbnailBadHeader},
      {"top-down rows", headerWith(480, 0xFFFFFEF0, 391680), kThumbnailBadHeader},
      {"size below the rows", headerWith(480, 272, 391679), kThumbnailBadHeader},
      {"size 0", headerWith(480, 272, 0), kThumbnailBadHeader},
      {"absurd width", headerWith(0x7FFFFFFF, 1, 0xFFFFFFFF), kThumbnailBadHeader},
      {"rows past 4 GiB", headerWith(0x10000, 0x10000, 0xFFFFFFFF), kThumbnailBadHeader},
      // Shorter than its header says: refused before memory for it is asked.
      {"absurd size", headerWith(480, 272, 0xFFFFFFF0), kThumbnailShortPixels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(kShotPath, c.bytes);
    fillThumb(kUntouched);
    // Level 3 asks for a blur as well, so an untouched thumbnail shows that the blur is skipped
    // after a refusal.
    EXPECT_EQ(loadThumbnailBmp(kShotPath, thumb, 3), c.result);
    EXPECT_TRUE(std::all_of(pixels(), pixels() + kPixels, [](u16 p) { return p == kUntouched; }));
    EXPECT_EQ(shotBlocks(), 1u);
    EXPECT_EQ(console.partitions().volatileHolder(), model::VolatileHolder::None);
    EXPECT_TRUE(console.io().openDescriptors().empty());
  }
  sceIoRemove(kShotPath);
  // A missing file has a result of its own, distinct from a file with a bad header.
  EXPECT_EQ(loadThumbnailBmp(kShotPath, thumb, 0), kThumbnailNoFile);
}

TEST_F(Thumbnail, WithoutMemoryForTheFileGivesNoMemory) {
  showFrame(3);
  saveShot();
  // Only now, because saveShot() needs a block itself; the thumbnail got its own in the
  // constructor.
  exhaustPartitions();
  console.partitions().lockVolatileForGame();
  fillThumb(kUntouched);
  EXPECT_EQ(loadThumbnailBmp(kShotPath, thumb, 0), kThumbnailNoMemory);
  EXPECT_EQ(at(0, 0), kUntouched);
  EXPECT_TRUE(console.io().openDescriptors().empty());
  console.partitions().unlockVolatileForGame();
}

TEST_F(Thumbnail, BlursByTheBokashiLevel) {
  showFrame(1);
  paint(pattern);
  saveShot();
  std::vector<std::vector<u16>> byLevel;
  // Each level loads the file afresh, so no blur works on an already blurred picture. The results
  // land at indices 0 to 5 in this order.
  for (s32 level : {-5, 0, 1, 2, 3, 9}) {
    ASSERT_EQ(loadThumbnailBmp(kShotPath, thumb, level), kThumbnailLoaded);
    byLevel.push_back(thumbPixels());
  }
  EXPECT_EQ(byLevel[0], byLevel[1]);  // none
  EXPECT_NE(byLevel[1], byLevel[2]);
  EXPECT_NE(byLevel[2], byLevel[3]);
  EXPECT_NE(byLevel[3], byLevel[4]);
  EXPECT_EQ(byLevel[4], byLevel[5]);  // 9 blurs like 3
  // Index 2 is level 1, the first that blurs. Blurred pixels lose the alpha bit that plain samples
  // carry.
  for (usize level = 2; level < byLevel.size(); ++level) {
    EXPECT_TRUE(std::none_of(byLevel[level].begin(), byLevel[level].end(), [](u16 p) { return (p & 0x8000) != 0; }));
  }
}

// ---- The pieces on host buffers, so that the sanitizers see every byte ----

// A thumbnail-sized buffer fenced by canaries.
struct Fenced {
  // Lays out 64 canary words, the image, then 64 more; filling the image afterwards leaves both
  // fences as they were.
  explicit Fenced(u16 value) : words(kPixels + 2 * kFence, kCanary16) {
    std::fill(image(), image() + kPixels, value);
  }
  static constexpr u32 kFence = 64;
  u16* image() { return words.data() + kFence; }
  u16 at(u32 x, u32 y) { return image()[y * kThumbnailWidth + x]; }
  // Tells whether a write ran past either end. A read out there goes unnoticed here.
  bool fencesHold() const {
    return std::all_of(words.begin(), words.begin() + kFence, [](u16 w) { return w == kCanary16; }) &&
           std::all_of(words.end() - kFence, words.end(), [](u16 w) { return w == kCanary16; });
  }
  std::vector<u16> words;
};

u32 red(u16 p) { return p & 0x1F; }

TEST(ThumbnailBlur, GivesTheKnownValues) {
  Fenced narrow(0x001F);  // all red 31
  blurBinomial(narrow.image(), kThumbnailWidth, kThumbnailHeight, kThumbnailWidth, false);
  // Fits weights of 1 2 1 each way over a fixed 16: at the corner only 3 x 3 of the weights fall
  // inside the image, and 31 x 9 / 16 is 17 rounded down. Samples outside add nothing, so borders
  // darken.
  EXPECT_EQ(red(narrow.at(0, 0)), 17u);
  // The blur works in place. With the left neighbour already 17 the sum is 2 x 17 + 10 x 31 = 344,
  // and 344 / 16 gives 21; reading the original 31 would give 23. A version with a separate output
  // would change the picture.
  EXPECT_EQ(red(narrow.at(1, 0)), 21u);  // its left neighbour is already blurred
  EXPECT_EQ(narrow.at(0, 0) & ~0x1Fu, 0u);
  EXPECT_TRUE(narrow.fencesHold());

  Fenced wide(0x001F);
  blurBinomial(wide.image(), kThumbnailWidth, kThumbnailHeight, kThumbnailWidth, true);
  // The wide window fits weights 1 4 6 4 1: the corner keeps 11 x 11 of 256, and 31 x 121 / 256 is
  // 14 rounded down.
  EXPECT_EQ(red(wide.at(0, 0)), 14u);
  EXPECT_TRUE(wide.fencesHold());

  Fenced white(0xFFFF);
  blurHalving(white.image(), kThumbnailWidth, kThumbnailHeight, kThumbnailWidth, kHalvingRadius);
  // 0x7BDE is 30 in each channel with alpha clear: half of 31 is cut to 15, and two such halves
  // make 30. The borders come out like the middle, unlike in the binomial blur.
  EXPECT_TRUE(std::all_of(white.image(), white.image() + kPixels, [](u16 p) { return p == 0x7BDE; }));
  EXPECT_TRUE(white.fencesHold());

  for (bool wideWindow : {false, true}) {
    // Black with the alpha bit set has to become 0: alpha neither survives nor leaks into a
    // channel.
    Fenced black(0x8000);
    blurBinomial(black.image(), kThumbnailWidth, kThumbnailHeight, kThumbnailWidth, wideWindow);
    EXPECT_TRUE(std::all_of(black.image(), black.image() + kPixels, [](u16 p) { return p == 0; }));
  }
  Fenced black(0x0000);
  blurHalving(black.image(), kThumbnailWidth, kThumbnailHeight, kThumbnailWidth, kHalvingRadius);
  EXPECT_TRUE(std::all_of(black.image(), black.image() + kPixels, [](u16 p) { return p == 0; }));
}

// Small images and odd radii keep every sample inside the image: the fences
// and the sanitizers would see any other.
TEST(ThumbnailBlur, StaysInsideImagesOfAnySize) {
  for (u32 width : {1u, 2u, 3u, 7u}) {
    for (u32 height : {1u, 2u, 5u}) {
      // Three canary words follow each row, so a blur that mistakes the stride for the width shows
      // up. The image starts at index 1, leaving a word in front and one at the end.
      const u32 stride = width + 3;
      std::vector<u16> buffer(stride * height + 2, kCanary16);
      for (u32 y = 0; y < height; ++y) std::fill_n(&buffer[1 + y * stride], width, 0xFFFF);
      blurBinomial(&buffer[1], width, height, stride, false);
      blurBinomial(&buffer[1], width, height, stride, true);
      blurHalving(&buffer[1], width, height, stride, 2);
      // The largest radius there is: adding it to a coordinate wraps in 32 bits, so a bound
      // checked after the addition would miss it.
      blurHalving(&buffer[1], width, height, stride, 0xFFFFFFFF);
      EXPECT_EQ(buffer.front(), kCanary16);
      EXPECT_EQ(buffer.back(), kCanary16);
      for (u32 y = 0; y < height; ++y) {
        // Looks at the gaps between rows; the word after the last gap is covered by the check of
        // back().
        for (u32 x = width; x < stride && y + 1 < height; ++x) EXPECT_EQ(buffer[1 + y * stride + x], kCanary16);
      }
    }
  }
}

// 3 x 3 into 2 x 2: columns and rows 0 and floor(3 / 2) = 1 from the top,
// each sample a whole pixel of its own row.
TEST(ThumbnailScale, TakesWholePixelsOfTheirOwnRows) {
  std::vector<u8> data(27);
  // The highest value is 26 x 9 = 234, so no byte wraps and all 27 differ: a sample taken from any
  // wrong offset gives itself away before the reduction to five bits.
  for (u32 i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 9);
  u16 out[4] = {};
  ASSERT_EQ(scaleToThumbnail(data.data(), 27, 3, 3, out, 2, 2), 0);
  // The top row is the file's last, at 18; the next at 9.
  const u32 offsets[] = {18, 21, 9, 12};
  for (u32 i = 0; i < 4; ++i) {
    const u32 at = offsets[i];
    const MenuColor c = 0xFF000000u + (static_cast<u32>(data[at]) << 16) + (static_cast<u32>(data[at + 1]) << 8) + data[at + 2];
    EXPECT_EQ(out[i], colorTo5551(c)) << i;
  }
}

// Pictures of any size keep their shape: vertical stripes stay vertical (no
// shear, no row read into the next) and horizontal ones horizontal, with the
// stripes in the order of the picture (no tiling).
TEST(ThumbnailScale, PicturesOfAnySizeComeOutUnshearedAndUntiled) {
  const std::pair<u32, u32> sizes[] = {{1, 1}, {481, 273}, {120, 68}, {479, 271}, {7, 3}, {1000, 30}, {241, 137}};
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    std::vector<u8> columns(static_cast<usize>(width) * height * 3);
    std::vector<u8> rows(columns.size());
    for (u32 fileRow = 0; fileRow < height; ++fileRow) {
      for (u32 x = 0; x < width; ++x) {
        u8* c = &columns[3 * (static_cast<usize>(fileRow) * width + x)];
        // Blue depends on the column alone and red, below, on the row alone, so a mix-up of the
        // two axes cannot cancel out.
        c[0] = static_cast<u8>(x * 255 / width);  // blue grows to the right
        u8* r = &rows[3 * (static_cast<usize>(fileRow) * width + x)];
        // File row 0 is the bottom of the picture and gets the largest value, hence the flip.
        r[2] = static_cast<u8>((height - 1 - fileRow) * 255 / height);  // red grows downwards
      }
    }
    std::vector<u16> fromColumns(kPixels), fromRows(kPixels);
    ASSERT_EQ(scaleToThumbnail(columns.data(), static_cast<u32>(columns.size()), width, height, fromColumns.data(),
                               kThumbnailWidth, kThumbnailHeight),
              0);
    ASSERT_EQ(scaleToThumbnail(rows.data(), static_cast<u32>(rows.size()), width, height, fromRows.data(),
                               kThumbnailWidth, kThumbnailHeight),
              0);
    for (u32 y = 0; y < kThumbnailHeight; ++y) {
      for (u32 x = 0; x < kThumbnailWidth; ++x) {
        const u32 i = y * kThumbnailWidth + x;
        // A source row misread by even a few bytes would shift the stripes from one row to the
        // next, so each row must equal the first.
        ASSERT_EQ(fromColumns[i], fromColumns[x]) << x << "," << y;
        ASSERT_EQ(fromRows[i], fromRows[y * kThumbnailWidth]) << x << "," << y;
        if (x > 0) {
          // The mask keeps the blue bits in place, which is enough for an order. Equal neighbours
          // are allowed because small pictures repeat pixels and five bits merge close shades; a
          // drop would mean the picture started over.
          ASSERT_GE(fromColumns[i] & 0x7C00, fromColumns[i - 1] & 0x7C00) << x << "," << y;
        }
        if (y > 0) {
          ASSERT_GE(fromRows[i] & 0x1F, fromRows[i - kThumbnailWidth] & 0x1F) << x << "," << y;
        }
      }
    }
  }
}

TEST(ThumbnailScale, NeverReadsOutsideTheData) {
  const std::pair<u32, u32> sizes[] = {{1, 1}, {2, 1}, {1, 300}, {3, 2}, {479, 271}, {481, 273}, {960, 544}, {7, 300}};
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    // No spare bytes follow the rows, so a read past the end leaves the allocation, where a
    // sanitizer sees it.
    std::vector<u8> data(static_cast<usize>(width) * height * 3, 0xFF);  // exactly the rows
    Fenced out(kUntouched);
    ASSERT_EQ(scaleToThumbnail(data.data(), static_cast<u32>(data.size()), width, height, out.image(),
                               kThumbnailWidth, kThumbnailHeight),
              0);
    EXPECT_TRUE(out.fencesHold());
    EXPECT_TRUE(std::all_of(out.image(), out.image() + kPixels, [](u16 p) { return p == 0xFFFF; }));
  }
  std::vector<u8> data(100, 0);
  Fenced untouched(kUntouched);
  // A 6 x 6 picture needs 108 bytes and only 100 are given, so it is refused before any pixel is
  // written. A source without width is refused as well.
  EXPECT_EQ(scaleToThumbnail(data.data(), 100, 6, 6, untouched.image(), kThumbnailWidth, kThumbnailHeight), -1);
  EXPECT_EQ(scaleToThumbnail(data.data(), 100, 0, 6, untouched.image(), kThumbnailWidth, kThumbnailHeight), -1);
  // 3 x 3 needs 27 of the 100 bytes, so the source is fine; an empty destination counts as success
  // with nothing to write.
  EXPECT_EQ(scaleToThumbnail(data.data(), 100, 3, 3, untouched.image(), 0, kThumbnailHeight), 0);
  EXPECT_EQ(scaleToThumbnail(data.data(), 100, 3, 3, untouched.image(), kThumbnailWidth, 0), 0);
  EXPECT_TRUE(std::all_of(untouched.image(), untouched.image() + kPixels, [](u16 p) { return p == kUntouched; }));
}

}  // namespace
}  // namespace shots_test
