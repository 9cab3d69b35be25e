// The routines' bodies run natively over ordinary buffers: what a snapshot
// writes, when it abandons an image, and what a restore puts back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/suspend/block_codec.h"
#include "engine/suspend/console_image_memory.h"
#include "engine/suspend/image_memory.h"
#include "tests/engine/suspend/routines/image_buffers.h"
#include "tests/engine/suspend/test_data.h"

namespace {

using namespace ambervale;
using namespace ambervale::suspend;
using routines_test::ImageBuffers;
using test_data::Kind;

// Names a parameterized case after its row.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& row) const {
    return row.param.name;
  }
};

constexpr u32 kRecordAddress = ImageBuffers::kRecordRegion + 0x100;

void fill(u8* to, Kind kind, u32 length, u32 seed) {
  const test_data::Bytes bytes = test_data::make(kind, length, seed);
  std::memcpy(to, bytes.data(), length);
}

void fillRecord(ImageBuffers& buffers, u32 seed) {
  u32* record = reinterpret_cast<u32*>(buffers.record.data() + (kRecordAddress - buffers.record.address));
  for (u32 i = 0; i < kSavedRecordWords; ++i) {
    record[i] = seed * 0x01000193u + i;
  }
}

std::vector<u8> recordBytes(ImageBuffers& buffers) {
  const u8* at = buffers.record.data() + (kRecordAddress - buffers.record.address);
  return {at, at + kSavedRecordBytes};
}

// Expands a block of the image into a fresh buffer of exactly `expected`
// bytes; the block must fill it to the byte.
std::vector<u8> expandBlock(ImageBuffers& buffers, u32 offset, u32 length, u32 expected) {
  std::vector<u8> out(expected);
  const int written = ambervale::codec::fastlz_decompress(buffers.imageBytes() + offset,
                                                          static_cast<int>(length), out.data(),
                                                          static_cast<int>(expected));
  EXPECT_EQ(written, static_cast<int>(expected));
  return out;
}

// Checks every header rule of a complete image and that both blocks expand
// back to the sources.
void expectCompleteImage(ImageBuffers& buffers, const std::vector<u8>& record) {
  const ImageHeader& h = *buffers.header();
  EXPECT_EQ(h.magicA, kMagicA);
  EXPECT_EQ(h.magicB, kMagicB);
  EXPECT_EQ(h.marker, kMarkerSnapshot);
  EXPECT_EQ(h.block1Offset, 0x100u);
  EXPECT_GT(h.block1Length, 0u);
  EXPECT_EQ(h.block2Offset, (h.block1Length & ~0xfu) + 0x110);
  EXPECT_EQ(h.block2Offset % 16, 0u);
  EXPECT_GE(h.block2Offset - (0x100 + h.block1Length), 1u);
  EXPECT_LE(h.block2Offset - (0x100 + h.block1Length), 16u);
  EXPECT_GT(h.block2Length, 0u);
  EXPECT_LE(h.block2Offset + h.block2Length, buffers.area.length);
  EXPECT_EQ(std::memcmp(h.savedRecord, record.data(), kSavedRecordBytes), 0);

  // What no reader looks at is zeros, not what the area held before. The
  // header's last word, savedStack, is the save trampoline's, like the other
  // saved words.
  const u8* image = buffers.imageBytes();
  EXPECT_TRUE(std::all_of(image + 0x80, image + 0xfc, [](u8 b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(image + 0x100 + h.block1Length, image + h.block2Offset,
                          [](u8 b) { return b == 0; }));

  EXPECT_EQ(expandBlock(buffers, h.block1Offset, h.block1Length, buffers.block1.length),
            std::vector<u8>(buffers.block1.data(), buffers.block1.data() + buffers.block1.length));
  EXPECT_EQ(expandBlock(buffers, h.block2Offset, h.block2Length, buffers.block2.length),
            std::vector<u8>(buffers.block2.data(), buffers.block2.data() + buffers.block2.length));
  EXPECT_TRUE(buffers.canariesIntact());
}

struct SnapshotCase {
  const char* name;
  Kind block1Kind;
  u32 block1Length;
  Kind block2Kind;
  u32 block2Length;
};

class SnapshotImage : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(SnapshotImage, WritesTheHeaderRecordAndBothBlocks) {
  const SnapshotCase& c = GetParam();
  ImageBuffers buffers(c.block1Length, c.block2Length, 0x40000);
  fill(buffers.block1.data(), c.block1Kind, c.block1Length, 1);
  fill(buffers.block2.data(), c.block2Kind, c.block2Length, 2);
  fillRecord(buffers, 7);
  buffers.header()->savedArgument = kRecordAddress;
  buffers.header()->savedReturn = 0x88012345;
  buffers.header()->savedContinuation = 0x88054328;

  ASSERT_TRUE(buildStateImage(buffers.memory()));
  expectCompleteImage(buffers, recordBytes(buffers));
  // The trampoline's three words are the snapshot's input, left as they were.
  EXPECT_EQ(buffers.header()->savedArgument, kRecordAddress);
  EXPECT_EQ(buffers.header()->savedReturn, 0x88012345u);
  EXPECT_EQ(buffers.header()->savedContinuation, 0x88054328u);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SnapshotImage,
    ::testing::Values(SnapshotCase{"Zeros", Kind::Zeros, 0x10000, Kind::Zeros, 0x4000},
                      SnapshotCase{"GameLike", Kind::GameLike, 0x10000, Kind::Texture, 0x4000},
                      SnapshotCase{"Incompressible", Kind::Random, 0x10000, Kind::Random, 0x4000},
                      SnapshotCase{"Tiny", Kind::Text, 5, Kind::Code, 17}),
    CaseName());

TEST(SnapshotImageRules, Block2OffsetTakesAFullGapAfterABlockEndingOnSixteen) {
  // Incompressible sources of 100..131 bytes give block lengths n + ceil(n/32)
  // of every residue mod 16, so both the partial and the full gap occur.
  bool sawFullGap = false;
  bool sawPartialGap = false;
  for (u32 n = 100; n < 132; ++n) {
    ImageBuffers buffers(n, 64, 0x1000);
    fill(buffers.block1.data(), Kind::Random, n, n);
    fillRecord(buffers, n);
    buffers.header()->savedArgument = kRecordAddress;
    ASSERT_TRUE(buildStateImage(buffers.memory()));
    expectCompleteImage(buffers, recordBytes(buffers));
    const ImageHeader& h = *buffers.header();
    (h.block1Length % 16 == 0 ? sawFullGap : sawPartialGap) = true;
    if (h.block1Length % 16 == 0) {
      EXPECT_EQ(h.block2Offset, 0x100 + h.block1Length + 16);
    }
  }
  EXPECT_TRUE(sawFullGap);
  EXPECT_TRUE(sawPartialGap);
}

TEST(SnapshotImageRules, RecordAtAnAddressThatReachesNoMemoryIsNotCopied) {
  ImageBuffers buffers(0x1000, 0x1000, 0x4000);
  buffers.header()->savedArgument = 0x12345678;
  ASSERT_TRUE(buildStateImage(buffers.memory()));
  // The area's earlier contents stay; everything else of the image is sound.
  for (u32 word : buffers.header()->savedRecord) {
    EXPECT_EQ(word, 0xaaaaaaaau);
  }
  EXPECT_EQ(buffers.header()->magicA, kMagicA);
}

// An image must fit below its limit (block 2's own source, and what a load
// reads back); the first byte it would need beyond abandons it.
struct LimitCase {
  const char* name;
  int limitDelta;  // bytes of limit beyond the exact image length
  bool complete;
};

class SnapshotLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SnapshotLimit, AbandonsAnImageThatWouldPassItsLimit) {
  // Measure the exact image length first.
  u32 exact = 0;
  {
    ImageBuffers buffers(0x8000, 0x2000, 0x20000);
    fill(buffers.block1.data(), Kind::Random, 0x8000, 3);
    fill(buffers.block2.data(), Kind::Random, 0x2000, 4);
    ASSERT_TRUE(buildStateImage(buffers.memory()));
    exact = buffers.header()->block2Offset + buffers.header()->block2Length;
  }
  const LimitCase& c = GetParam();
  ImageBuffers buffers(0x8000, 0x2000, static_cast<u32>(static_cast<int>(exact) + c.limitDelta));
  fill(buffers.block1.data(), Kind::Random, 0x8000, 3);
  fill(buffers.block2.data(), Kind::Random, 0x2000, 4);
  // A complete image of an earlier save is still in the area.
  buffers.header()->magicA = kMagicA;
  buffers.header()->magicB = kMagicB;

  EXPECT_EQ(buildStateImage(buffers.memory()), c.complete);
  if (c.complete) {
    expectCompleteImage(buffers, std::vector<u8>(kSavedRecordBytes, 0xaa));
  } else {
    EXPECT_EQ(buffers.header()->magicA, 0u);
    EXPECT_EQ(buffers.header()->magicB, 0u);
    EXPECT_EQ(buffers.header()->block2Length, 0u);
  }
  // Nothing was written at or past the limit.
  EXPECT_TRUE(buffers.canariesIntact());
}

INSTANTIATE_TEST_SUITE_P(Limits, SnapshotLimit,
                         ::testing::Values(LimitCase{"Exact", 0, true},
                                           LimitCase{"OneByteShort", -1, false},
                                           LimitCase{"Block2DoesNotFit", -0x1000, false},
                                           LimitCase{"Block1DoesNotFit", -0x2000, false}),
                         CaseName());

TEST(SnapshotLimitOnTheConsole, ImageLimitIsWhatALoadReadsBackAndBelowBlock2) {
  EXPECT_EQ(kImageLimit, 0x017fff00u);
  EXPECT_LE(kSnapshotArea + kImageLimit, kBlock2Source);
}

// The console's full-size ranges natively: 36 MiB of incompressible memory
// would make an image of about 37 MiB, which cannot be read back and would run
// over block 2's source; it is abandoned and nothing past the limit changes.
TEST(SnapshotLimitOnTheConsole, IncompressibleMemoryIsAbandonedAtFullSize) {
  ImageBuffers buffers(kBlock1SourceBytes, kBlock2SourceBytes, kImageLimit);
  fill(buffers.block1.data(), Kind::Random, kBlock1SourceBytes, 5);
  fill(buffers.block2.data(), Kind::Random, kBlock2SourceBytes, 6);
  EXPECT_FALSE(buildStateImage(buffers.memory()));
  EXPECT_EQ(buffers.header()->magicA, 0u);
  EXPECT_EQ(buffers.header()->magicB, 0u);
  EXPECT_TRUE(buffers.canariesIntact());
}

class RestoreImage : public ::testing::Test {
 protected:
  static constexpr u32 kBlock1Length = 0x10000;
  static constexpr u32 kBlock2Length = 0x4000;

  RestoreImage() : buffers_(kBlock1Length, kBlock2Length, 0x40000) {
    fill(buffers_.block1.data(), Kind::GameLike, kBlock1Length, 8);
    fill(buffers_.block2.data(), Kind::Texture, kBlock2Length, 9);
    fillRecord(buffers_, 10);
    buffers_.header()->savedArgument = kRecordAddress;
    EXPECT_TRUE(buildStateImage(buffers_.memory()));
    block1_.assign(buffers_.block1.data(), buffers_.block1.data() + kBlock1Length);
    block2_.assign(buffers_.block2.data(), buffers_.block2.data() + kBlock2Length);
    record_ = recordBytes(buffers_);
    // The machine goes on and changes everything.
    fill(buffers_.block1.data(), Kind::Random, kBlock1Length, 11);
    fill(buffers_.block2.data(), Kind::Code, kBlock2Length, 12);
    fillRecord(buffers_, 13);
  }

  ImageBuffers buffers_;
  std::vector<u8> block1_;
  std::vector<u8> block2_;
  std::vector<u8> record_;
};

TEST_F(RestoreImage, PutsBothRangesAndTheRecordBackAndSetsTheMarker) {
  restoreStateImage(buffers_.memory());
  EXPECT_EQ(buffers_.header()->marker, kMarkerRestored);
  EXPECT_EQ(recordBytes(buffers_), record_);
  EXPECT_EQ(std::vector<u8>(buffers_.block1.data(), buffers_.block1.data() + kBlock1Length), block1_);
  EXPECT_EQ(std::vector<u8>(buffers_.block2.data(), buffers_.block2.data() + kBlock2Length), block2_);
  EXPECT_TRUE(buffers_.canariesIntact());
}

TEST_F(RestoreImage, RecordInsideACapturedRangeEndsWithTheBlocksBytes) {
  // The record is written back first, then block 1 covers it with the same
  // bytes of the same moment.
  const u32 inside = ImageBuffers::kBlock1 + 0x2000;
  buffers_.header()->savedArgument = inside;
  restoreStateImage(buffers_.memory());
  EXPECT_EQ(std::vector<u8>(buffers_.block1.data(), buffers_.block1.data() + kBlock1Length), block1_);
}

// Header values that a load could have read from a bad file: a block that
// reaches outside the image is not expanded; one cut short stops inside its
// range. Neither reads or writes outside its buffers.
enum class Range { Restored, Untouched, CutShort };

struct BadHeaderCase {
  const char* name;
  u32 ImageHeader::*field;
  u32 value;
  Range block1;
  Range block2;
};

class RestoreBadHeader : public RestoreImage, public ::testing::WithParamInterface<BadHeaderCase> {
 protected:
  static void expectRange(Range expected, const std::vector<u8>& now, const std::vector<u8>& saved,
                          const std::vector<u8>& before) {
    switch (expected) {
      case Range::Restored:
        EXPECT_EQ(now, saved);
        break;
      case Range::Untouched:
        EXPECT_EQ(now, before);
        break;
      case Range::CutShort:
        EXPECT_NE(now, saved);
        EXPECT_NE(now, before);
        // What was written is the saved range's beginning.
        EXPECT_EQ(now[0], saved[0]);
        break;
    }
  }
};

TEST_P(RestoreBadHeader, ExpandsOnlyBlocksInsideTheImage) {
  const BadHeaderCase& c = GetParam();
  const std::vector<u8> before1(buffers_.block1.data(), buffers_.block1.data() + kBlock1Length);
  const std::vector<u8> before2(buffers_.block2.data(), buffers_.block2.data() + kBlock2Length);
  buffers_.header()->*c.field = c.value;
  restoreStateImage(buffers_.memory());
  EXPECT_EQ(buffers_.header()->marker, kMarkerRestored);
  EXPECT_EQ(recordBytes(buffers_), record_);
  expectRange(c.block1,
              std::vector<u8>(buffers_.block1.data(), buffers_.block1.data() + kBlock1Length),
              block1_, before1);
  expectRange(c.block2,
              std::vector<u8>(buffers_.block2.data(), buffers_.block2.data() + kBlock2Length),
              block2_, before2);
  EXPECT_TRUE(buffers_.canariesIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, RestoreBadHeader,
    ::testing::Values(
        BadHeaderCase{"Block1LengthPastTheLimit", &ImageHeader::block1Length, 0x40000,
                      Range::Untouched, Range::Restored},
        BadHeaderCase{"Block1LengthWraps", &ImageHeader::block1Length, 0xffffff00,
                      Range::Untouched, Range::Restored},
        BadHeaderCase{"Block1OffsetInsideTheHeader", &ImageHeader::block1Offset, 0x20,
                      Range::Untouched, Range::Restored},
        BadHeaderCase{"Block2OffsetPastTheLimit", &ImageHeader::block2Offset, 0x40001,
                      Range::Restored, Range::Untouched},
        BadHeaderCase{"Block2LengthWraps", &ImageHeader::block2Length, 0xfffffff0,
                      Range::Restored, Range::Untouched},
        BadHeaderCase{"Block2Truncated", &ImageHeader::block2Length, 40, Range::Restored,
                      Range::CutShort}),
    CaseName());

}  // namespace
