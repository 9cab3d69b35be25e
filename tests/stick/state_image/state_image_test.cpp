/*
 * Tests the structural check of a state image header without compressing a block. A table starts
 * from a header whose fields agree, changes it or the file length row by row, and names the
 * problem checkImageHeader must report. Two further tests pin the limits: the longest image a load
 * accepts, and block capacities that stop at the end of the snapshot area.
 */
#include "stick/state_image.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ambervale::ImageProblem;
using ambervale::StateImage;

// A header as the snapshot writes it, for a file of exactly its length.
StateImage goodHeader(std::uint32_t block1Length = 0x123457, std::uint32_t block2Length = 0x2345) {
  // The saved words and the checksum record stay zero. The header check accepts that, so it judges
  // the layout alone.
  StateImage h{};
  h.magicA = 0xdadadada;
  h.magicB = 0x33333333;
  h.marker = 3;
  h.block1Offset = 0x100;
  h.block1Length = block1Length;
  // For the default length 0x123457 this is 0x123450 + 0x110 = 0x123560, nine bytes past the end
  // of block 1 at 0x123557.
  h.block2Offset = ambervale::suspend::block2OffsetFor(block1Length);
  h.block2Length = block2Length;
  return h;
}

std::uint32_t lengthOf(const StateImage& h) { return h.block2Offset + h.block2Length; }

TEST(StateImageHeader, OneRowPerRule) {
  struct Case {
    const char* name;
    std::function<void(StateImage&, std::uint32_t&)> change;
    ImageProblem expected;
  };
  // A block 1 length of 0xfffffff8 has to fall to its own range check: 0xfffffff0 + 0x110 wraps to
  // 0x100, which would put block 2 on top of block 1.
  const Case cases[] = {
      {"as built", [](StateImage&, std::uint32_t&) {}, ImageProblem::kNone},
      {"restored marker is no reason to refuse", [](StateImage& h, std::uint32_t&) { h.marker = 0xffffffff; },
       ImageProblem::kNone},
      {"header cut short", [](StateImage&, std::uint32_t& n) { n = 0xff; }, ImageProblem::kShortFile},
      {"magicA", [](StateImage& h, std::uint32_t&) { h.magicA = 0; }, ImageProblem::kBadMagic},
      {"magicB", [](StateImage& h, std::uint32_t&) { h.magicB = 0xdadadada; }, ImageProblem::kBadMagic},
      {"block1Offset", [](StateImage& h, std::uint32_t&) { h.block1Offset = 0x110; }, ImageProblem::kBadBlock1Offset},
      {"block1Length 0", [](StateImage& h, std::uint32_t&) { h.block1Length = 0; }, ImageProblem::kBadBlock1Length},
      {"block1Length one past the worst case",
       [](StateImage& h, std::uint32_t&) { h.block1Length = ambervale::kMaxBlock1Length + 1; },
       ImageProblem::kBadBlock1Length},
      {"block1Length that would wrap the offset sum",
       [](StateImage& h, std::uint32_t&) { h.block1Length = 0xfffffff8; }, ImageProblem::kBadBlock1Length},
      {"block2Offset without the gap", [](StateImage& h, std::uint32_t&) { h.block2Offset -= 16; },
       ImageProblem::kBadBlock2Offset},
      {"block2Length 0", [](StateImage& h, std::uint32_t&) { h.block2Length = 0; }, ImageProblem::kBadBlock2Length},
      {"block2Length one past the worst case",
       [](StateImage& h, std::uint32_t&) { h.block2Length = ambervale::kMaxBlock2Length + 1; },
       ImageProblem::kBadBlock2Length},
      {"file one byte short", [](StateImage&, std::uint32_t& n) { --n; }, ImageProblem::kLengthMismatch},
      {"file one byte long", [](StateImage&, std::uint32_t& n) { ++n; }, ImageProblem::kLengthMismatch},
      {"image longer than a load reads",
       [](StateImage& h, std::uint32_t& n) {
         // Block 2 starts at 0x01400110, so the image is 0x01800110 bytes. The file length has to
         // follow, or the row would meet the length mismatch instead.
         h = goodHeader(0x01400000, 0x00400000);
         n = lengthOf(h);
       },
       ImageProblem::kTooLongToLoad},
  };
  for (const Case& c : cases) {
    StateImage h = goodHeader();
    // Taken before the change, so a row that alters block 2's offset or length also disagrees with
    // the file length. The field's own problem must still be the one reported.
    std::uint32_t fileLength = lengthOf(h);
    c.change(h, fileLength);
    EXPECT_EQ(ambervale::checkImageHeader(h, fileLength), c.expected) << c.name;
    EXPECT_NE(std::string(ambervale::describeImageProblem(ambervale::checkImageHeader(h, fileLength))), "")
        << c.name;
  }
}

TEST(StateImageHeader, LargestLoadableImageIsAccepted) {
  // An image that ends exactly where the longest room a load claims ends, one
  // allocation step short of the read, and one a step longer (as long as
  // the read itself).
  const std::uint32_t block2Offset = ambervale::suspend::block2OffsetFor(0x013ffef0);
  // The offset is 0x013ffef0 + 0x110 = 0x01400000, which leaves 0x003fff00 bytes for block 2.
  const StateImage h = goodHeader(0x013ffef0, ambervale::kLongestLoadableFile - block2Offset);
  ASSERT_EQ(lengthOf(h), 0x017fff00u);
  EXPECT_EQ(ambervale::checkImageHeader(h, lengthOf(h)), ImageProblem::kNone);
  const StateImage read = goodHeader(0x013ffef0, ambervale::kStateFileReadLimit - block2Offset);
  ASSERT_EQ(lengthOf(read), 0x01800000u);
  EXPECT_EQ(ambervale::checkImageHeader(read, lengthOf(read)), ImageProblem::kTooLongToLoad);
}

TEST(StateImageHeader, BlockCapacitiesKeepTheImageInsideTheSnapshotArea) {
  EXPECT_EQ(ambervale::kSnapshotArea + 0x100 + ambervale::block1Capacity(), ambervale::kSnapshotAreaEnd);
  const std::uint32_t offset = ambervale::suspend::block2OffsetFor(0x00abcdef);
  EXPECT_EQ(ambervale::kSnapshotArea + offset + ambervale::block2CapacityFor(offset), ambervale::kSnapshotAreaEnd);
  EXPECT_EQ(ambervale::block2CapacityFor(ambervale::kSnapshotAreaBytes), 0u);
  // An offset beyond the area gives no room at all, where a plain subtraction would wrap to a huge
  // capacity.
  EXPECT_EQ(ambervale::block2CapacityFor(0xfffffff0), 0u);
}

}  // namespace
