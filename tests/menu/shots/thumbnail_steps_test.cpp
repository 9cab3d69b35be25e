// The thumbnail's paths against the rules they stand for: sampling at every
// size against a plain nearest-pixel reference, the row-wise blurs against
// the whole-image ones, and the stepped load against the whole load, with
// the bytes it reads, a read failing part-way and a cancelled load.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "menu/shots/bmp_format.h"
#include "menu/shots/thumbnail.h"
#include "menu/shots/thumbnail_row_blur.h"
#include "menu/ui/drawing.h"
#include "menu/ui/menu_color.h"
#include "model/io/io.h"
#include "tests/menu/shots/shots_fixture.h"

namespace shots_test {
namespace {

using namespace velmora;

// A plain nearest-pixel reference: pixel (x, y) is source pixel
// (floor(x sw / dw), floor(y sh / dh)) counted from the top; the file's rows
// go bottom up.
std::vector<u16> nearestPixel(const std::vector<u8>& data, u32 sw, u32 sh, u32 dw, u32 dh) {
  std::vector<u16> out(static_cast<usize>(dw) * dh);
  for (u32 y = 0; y < dh; ++y) {
    // Counts the row from the top, then turns it into a file row. For 272 source and 136 thumbnail
    // rows, y = 1 gives 272 - 1 - 2 = 269. The 64-bit product keeps large heights from wrapping.
    const u64 row = sh - 1 - static_cast<u64>(y) * sh / dh;
    for (u32 x = 0; x < dw; ++x) {
      const u64 column = static_cast<u64>(x) * sw / dw;
      // Rows are packed without padding, so a row is exactly 3 x sw bytes. The checked at() makes
      // the reference itself throw if it ever leaves the data.
      const u8* p = &data.at(3 * (row * sw + column));
      // The file's bytes are blue, green, red; the menu colour has red in its lowest byte and
      // alpha in its highest, hence blue shifted by 16 and green by 8.
      const MenuColor c = 0xFF000000u + (static_cast<u32>(p[0]) << 16) + (static_cast<u32>(p[1]) << 8) + p[2];
      out[static_cast<usize>(y) * dw + x] = colorTo5551(c);
    }
  }
  return out;
}

std::vector<u8> noise(usize bytes, u32 seed) {
  // A fixed seed gives the same bytes on every run, so a failing size can be repeated.
  std::mt19937 random(seed);
  std::vector<u8> data(bytes);
  for (u8& b : data) b = static_cast<u8>(random());
  return data;
}

struct Size {
  u32 width, height;
};
// Whole steps (2 x 2 of the screen, 1, 6 x 2, 3 x 4), steps that are not,
// pictures smaller than the thumbnail and pictures of one row or column.
constexpr Size kSources[] = {{480, 272}, {240, 136}, {1440, 272}, {720, 544}, {480, 136}, {481, 273},
                             {479, 271}, {720, 408}, {100, 50},   {7, 3},     {1, 1},     {120, 68},
                             {241, 137}, {239, 135}, {2, 2},      {1000, 3},  {3, 1000},  {960, 543},
                             {1, 272},   {480, 1},   {333, 777},  {4095, 7}};

TEST(ThumbnailSampling, EqualsThePlainNearestPixelAtEverySize) {
  const Size destinations[] = {{240, 136}, {120, 68}, {7, 5}, {1, 1}, {241, 137}};
  for (const Size source : kSources) {
    const std::vector<u8> data = noise(static_cast<usize>(source.width) * source.height * 3, source.width);
    for (const Size d : destinations) {
      SCOPED_TRACE(testing::Message() << source.width << "x" << source.height << " -> " << d.width << "x" << d.height);
      // Prefilled with a value whose top bit is clear, while sampled pixels have the alpha bit
      // set, so a pixel left unwritten shows up in the comparison.
      std::vector<u16> out(static_cast<usize>(d.width) * d.height, 0x1234);
      ASSERT_EQ(scaleToThumbnail(data.data(), static_cast<u32>(data.size()), source.width, source.height, out.data(),
                                 d.width, d.height),
                0);
      EXPECT_EQ(out, nearestPixel(data, source.width, source.height, d.width, d.height));
    }
  }
}

// ---- Row-wise blurs ----------------------------------------------------------

void blurWhole(std::vector<u16>& image, u32 width, u32 height, s32 level) {
  // Picks the whole-image blur for a level, highest threshold first, so that levels above
  // kBlurHalving blur like it and those below kBlurNarrow leave the pixels alone. Rows are packed,
  // so the stride is the width.
  if (level >= kBlurHalving) {
    blurHalving(image.data(), width, height, width, kHalvingRadius);
  } else if (level >= kBlurNarrow) {
    blurBinomial(image.data(), width, height, width, level == kBlurWide);
  }
}

// Feeds the row-wise blur the way a load does, some rows at a time, and expects the same pixels as
// one blur over the finished image. A difference would mean that a row was blurred before the rows
// it reads were there, or that state was lost between calls.
TEST(ThumbnailRowBlur, EqualsTheWholeImageBlurAtEveryLevel) {
  const Size sizes[] = {{240, 136}, {1, 1}, {2, 7}, {5, 5}, {6, 3}, {3, 1}, {17, 9}, {4, 2}};
  for (const Size size : sizes) {
    std::vector<u16> source(static_cast<usize>(size.width) * size.height);
    std::mt19937 random(size.width * 31 + size.height);
    for (u16& p : source) p = static_cast<u16>(random());
    for (s32 level : {0, 1, 2, 3, 7}) {
      // Rows given in bunches of 1, 3 and 8 as a stepped load gives them.
      for (u32 bunch : {1u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " level " << level << " by " << bunch);
        std::vector<u16> expected = source;
        blurWhole(expected, size.width, size.height, level);
        std::vector<u16> rows = source;
        // One word more than the blur asks for serves as a canary. The garbage fill also shows
        // that the blur does not count on zeroed scratch memory.
        std::vector<u32> scratch(rowBlurScratchBytes(level, size.width) / 4 + 1, 0xDEADBEEF);
        const u32 reach = rowBlurReach(level);
        u32 blurred = 0;
        for (u32 sampled = bunch;; sampled += bunch) {
          const u32 available = std::min(sampled, size.height);
          // A blurred row reads up to `reach` rows below itself, so the last rows sampled have to
          // wait until the picture is complete. With height 7, bunches of 3 and a reach of 2,
          // `ready` goes 1, 4, 7. The comparison before the subtraction keeps the unsigned result
          // from wrapping while too few rows are there; the range passed on is then empty.
          const u32 ready = available == size.height ? available : (available > reach ? available - reach : 0);
          blurThumbnailRows(rows.data(), size.width, size.height, level, scratch.data(), blurred, ready);
          blurred = std::max(blurred, ready);
          if (available == size.height) break;
        }
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(scratch.back(), 0xDEADBEEF) << "the scratch stays in its size";
      }
    }
  }
}

// ---- Stepped loads on the console model -------------------------------------

class SteppedLoad : public ShotsTest {
 protected:
  SteppedLoad() { EXPECT_EQ(allocThumbnail(thumb), 0); }
  // The load under way lives outside the fixture and writes to this thumbnail, so it is cancelled
  // before the pixels are released; otherwise it would also carry over into the next test.
  ~SteppedLoad() override {
    cancelThumbnailLoad();
    releaseImage(thumb);
  }
  std::vector<u16> pixels() {
    const u16* p = platform::toPointer<u16>(thumb.pixels);
    return {p, p + kThumbnailWidth * kThumbnailHeight};
  }
  void writeBmp(u32 width, u32 height, const std::vector<u8>& data) {
    // Apart from the signature, width, height and data size the header stays zero, and the loads
    // below are expected to work with just these fields.
    std::vector<u8> bytes(bmp::kHeaderBytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    bmp::writeLe32(&bytes[18], width);
    bmp::writeLe32(&bytes[22], height);
    bmp::writeLe32(&bytes[34], static_cast<u32>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    writeFile(kShotPath, bytes);
  }
  u64 bytesRead() {
    u64 total = 0;
    for (const model::IoCallRecord& call : console.io().calls()) {
      // Counts the bytes actually delivered; a failed read has a negative result and must not be
      // added.
      if (call.call == model::IoCall::Read && call.result > 0) total += static_cast<u64>(call.result);
    }
    return total;
  }
  ImageBuffer thumb{};
};

TEST_F(SteppedLoad, GivesTheRulesPictureAndReadsOnlyTheSampledRowsWhenThatIsLess) {
  struct Case {
    Size source;
    u64 bytesRead;  // header included
  };
  // 480 x 272: 136 rows of 479 pixels' bytes. 240 x 136 samples everything:
  // read whole. Steps that are not whole: read whole.
  const Case cases[] = {{{480, 272}, 54 + 136 * 1437}, {{240, 136}, 54 + 240 * 136 * 3},
                        {{1440, 272}, 54 + 136 * 4305}, {{481, 273}, 54 + 481 * 273 * 3},
                        {{100, 50}, 54 + 100 * 50 * 3}, {{1, 1}, 54 + 3}, {{120, 68}, 54 + 120 * 68 * 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.width << "x" << c.source.height);
    const std::vector<u8> data = noise(static_cast<usize>(c.source.width) * c.source.height * 3, 7);
    writeBmp(c.source.width, c.source.height, data);
    for (s32 level : {0, 2, 3}) {
      // Cleared for each level, or bytesRead() would add up the loads before it.
      console.io().clearCalls();
      ASSERT_EQ(beginThumbnailLoad(kShotPath, thumb, level), kThumbnailLoading);
      u32 steps = 0;
      s32 result = kThumbnailLoading;
      while (result == kThumbnailLoading) {
        result = stepThumbnailLoad();
        ++steps;
      }
      ASSERT_EQ(result, kThumbnailLoaded);
      // The load blurs while it is still sampling, yet must match a picture that is sampled whole
      // and then blurred whole.
      std::vector<u16> expected = nearestPixel(data, c.source.width, c.source.height, kThumbnailWidth, kThumbnailHeight);
      blurWhole(expected, kThumbnailWidth, kThumbnailHeight, level);
      EXPECT_EQ(pixels(), expected) << "level " << level;
      EXPECT_EQ(bytesRead(), c.bytesRead);
      // A lower bound on the steps: the work has to be spread over calls instead of being done in
      // one.
      EXPECT_GE(steps, kThumbnailHeight / kThumbnailRowsPerStep);
      EXPECT_FALSE(thumbnailLoadUnderWay());
      EXPECT_TRUE(console.io().openDescriptors().empty());
      EXPECT_EQ(shotBlocks(), 1u) << "only the thumbnail's own";
    }
  }
}

TEST_F(SteppedLoad, AReadFailingPartWayLeavesABlackThumbnailAndGivesAllBack) {
  writeBmp(480, 272, noise(480 * 272 * 3, 3));
  // One fault comes early, the other after many reads, when rows may already have reached the
  // thumbnail.
  for (const u32 failingRead : {2u, 40u}) {
    std::vector<u16> before(kThumbnailWidth * kThumbnailHeight, 0x1234);
    // A non-black fill, so that a black result proves the failure path cleared the pixels.
    std::copy(before.begin(), before.end(), platform::toPointer<u16>(thumb.pixels));
    console.io().injectFault(model::IoFault::failing(model::IoCall::Read, "ABCD12345_u.bmp", -1, failingRead));
    ASSERT_EQ(beginThumbnailLoad(kShotPath, thumb, 1), kThumbnailLoading);
    s32 result = kThumbnailLoading;
    while (result == kThumbnailLoading) result = stepThumbnailLoad();
    EXPECT_EQ(result, kThumbnailShortPixels);
    EXPECT_TRUE(std::all_of(pixels().begin(), pixels().end(), [](u16 p) { return p == 0; }));
    EXPECT_TRUE(console.io().openDescriptors().empty());
    EXPECT_EQ(shotBlocks(), 1u);
    console.io().clearFaults();
  }
}

TEST_F(SteppedLoad, ACancelledOrReplacedLoadGivesBackItsFileAndBlock) {
  writeBmp(480, 272, noise(480 * 272 * 3, 5));
  ASSERT_EQ(beginThumbnailLoad(kShotPath, thumb, 3), kThumbnailLoading);
  EXPECT_EQ(stepThumbnailLoad(), kThumbnailLoading);
  EXPECT_TRUE(thumbnailLoadUnderWay());
  EXPECT_EQ(thumbnailLoadTarget(), thumb.pixels);
  EXPECT_EQ(console.io().openDescriptors().size(), 1u);
  // The thumbnail's own block and the one the load works with.
  EXPECT_EQ(shotBlocks(), 2u);
  // A second load takes the first one's place.
  ASSERT_EQ(beginThumbnailLoad(kShotPath, thumb, 0), kThumbnailLoading);
  // Still one file and two blocks: the second begin gave back what the first load held before
  // keeping its own.
  EXPECT_EQ(console.io().openDescriptors().size(), 1u);
  EXPECT_EQ(shotBlocks(), 2u);
  cancelThumbnailLoad();
  EXPECT_FALSE(thumbnailLoadUnderWay());
  EXPECT_EQ(thumbnailLoadTarget(), 0u);
  EXPECT_TRUE(console.io().openDescriptors().empty());
  EXPECT_EQ(shotBlocks(), 1u);
  // An idle step reports a finished load, so a loop that runs while the result is
  // kThumbnailLoading ends.
  EXPECT_EQ(stepThumbnailLoad(), kThumbnailLoaded) << "nothing under way";
}

}  // namespace
}  // namespace shots_test
