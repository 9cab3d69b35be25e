// The checks before a load on crafted images: every header word flipped, the
// saved words, the checksum record, a literal byte inside a block and a
// foreign continuation, each on a file with its checksum and on one written
// before checksums. Small blocks keep each image a few kilobytes.
#include "stick/state_image_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stick/state_checksum.h"
#include "engine/suspend/block_codec.h"

namespace {

using ambervale::ImageProblem;
using ambervale::StateImage;
using Bytes = std::vector<std::uint8_t>;

constexpr ambervale::ImageGeometry kSmall{4096, 1024, 1u << 20};
constexpr std::uint32_t kArgument = 0x880fe000;
constexpr std::uint32_t kReturn = 0x88012340;
constexpr std::uint32_t kContinuation = 0x88054328;
constexpr std::uint32_t kStack = 0x880a3f00;

std::uint32_t wordAt(const Bytes& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void setWord(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

Bytes memoryLike(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = (i / 64) % 3 == 0 ? static_cast<std::uint8_t>(seed >> 24) : static_cast<std::uint8_t>(i / 64);
  }
  return out;
}

// An image as the snapshot and the engine build it, checksum stamped or not.
Bytes image(bool stamped) {
  const Bytes one = memoryLike(kSmall.block1SourceBytes, 1);
  const Bytes two = memoryLike(kSmall.block2SourceBytes, 2);
  Bytes file(0x100 + kSmall.maxBlock1Length() + 16 + kSmall.maxBlock2Length());
  const int length1 = ambervale::codec::fastlz_compress_level(1, one.data(), static_cast<int>(one.size()),
                                                              file.data() + 0x100);
  const std::uint32_t offset2 = ambervale::suspend::block2OffsetFor(static_cast<std::uint32_t>(length1));
  std::memset(file.data() + 0x100 + length1, 0, offset2 - 0x100 - static_cast<std::uint32_t>(length1));
  const int length2 = ambervale::codec::fastlz_compress_level(1, two.data(), static_cast<int>(two.size()),
                                                              file.data() + offset2);
  file.resize(offset2 + static_cast<std::uint32_t>(length2));
  std::memset(file.data(), 0, 0x100);
  const std::uint32_t words[] = {0xdadadada, 0x33333333, 3, 0x100, static_cast<std::uint32_t>(length1), offset2,
                                 static_cast<std::uint32_t>(length2), kArgument, kReturn, kContinuation};
  for (std::size_t i = 0; i < std::size(words); ++i) setWord(file, i * 4, words[i]);
  for (std::uint32_t i = 0; i < 22; ++i) setWord(file, 0x28 + i * 4, 0x88100000 + i);
  setWord(file, 0xa0, 0x524f5641);  // an origin record's marker: covered like any header word
  setWord(file, 0xfc, kStack);
  if (stamped) ambervale::stampChecksum(*reinterpret_cast<StateImage*>(file.data()));
  return file;
}

ImageProblem check(const Bytes& file, std::uint32_t continuation = kContinuation) {
  return ambervale::checkStateImage(file.data(), static_cast<std::uint32_t>(file.size()), continuation, kSmall);
}

TEST(StateImageCheck, BothKindsOfGoodFileLoad) {
  EXPECT_EQ(check(image(true)), ImageProblem::kNone);
  EXPECT_EQ(check(image(false)), ImageProblem::kNone);
  EXPECT_EQ(ambervale::checksumRecordOf(*reinterpret_cast<const StateImage*>(image(false).data())),
            ambervale::ChecksumRecord::kAbsent);
  // Without a continuation to hold it to, any word-aligned kernel address goes.
  EXPECT_EQ(check(image(true), ambervale::kAnyContinuation), ImageProblem::kNone);
}

// Which single-bit flips of a header word a file without checksum still
// catches: the structure, the saved words where a flip leaves alignment or
// kernel memory, and any bit in the empty checksum record.
bool caughtWithoutChecksum(std::uint32_t word, int bit) {
  if (word == 2) return false;                 // the marker: the restore overwrites it
  if (word <= 6) return true;                  // magic words, offsets, lengths
  if (word == 7 || word == 8) return bit < 2 || bit >= 23;  // alignment, leaves 0x88000000..0x88800000
  if (word == 9) return true;                  // held to this engine's continuation
  if (word < 32) return false;                 // the saved record: nothing to hold it to
  if (word == 63) return bit < 2 || bit >= 23;  // the saved sp: as the saved return address
  return word < 40;                            // checksum record; the origin is not checked here
}

TEST(StateImageCheck, EveryFlippedHeaderBitIsCaughtWithAChecksum) {
  const Bytes stamped = image(true);
  const Bytes plain = image(false);
  for (std::uint32_t word = 0; word < 64; ++word) {
    for (const int bit : {0, 1, 5, 12, 23, 31}) {
      Bytes a = stamped;
      Bytes b = plain;
      setWord(a, word * 4, wordAt(a, word * 4) ^ (1u << bit));
      setWord(b, word * 4, wordAt(b, word * 4) ^ (1u << bit));
      const std::string what = "word " + std::to_string(word * 4) + " bit " + std::to_string(bit);
      EXPECT_NE(check(a), ImageProblem::kNone) << what << " with checksum";
      EXPECT_EQ(check(b) != ImageProblem::kNone, caughtWithoutChecksum(word, bit))
          << what << " without checksum: " << ambervale::describeImageProblem(check(b));
    }
  }
}

TEST(StateImageCheck, CraftedFiles) {
  struct Case {
    const char* name;
    void (*craft)(Bytes&);
    ImageProblem withChecksum;
    ImageProblem without;
  };
  const Case cases[] = {
      {"a literal byte inside block 1", [](Bytes& b) { b[0x101] ^= 0x40; }, ImageProblem::kBlock1Checksum,
       ImageProblem::kNone},
      {"a byte inside block 2", [](Bytes& b) { b[wordAt(b, 0x14) + 1] ^= 0x01; }, ImageProblem::kBlock2Checksum,
       ImageProblem::kNone},
      {"block 1 that breaks the format", [](Bytes& b) { b[0x100] = 0xe0; }, ImageProblem::kBlock1Checksum,
       ImageProblem::kBadBlock1},
      {"the gap between the blocks is read by nobody",
       [](Bytes& b) { b[wordAt(b, 0x14) - 1] ^= 0xff; }, ImageProblem::kNone, ImageProblem::kNone},
      {"a foreign continuation (another system version)", [](Bytes& b) { setWord(b, 0x24, 0x88054428); },
       ImageProblem::kHeaderChecksum, ImageProblem::kBadContinuation},
      {"saved argument in user memory", [](Bytes& b) { setWord(b, 0x1c, 0x08900000); },
       ImageProblem::kHeaderChecksum, ImageProblem::kBadSavedArgument},
      {"saved record running past kernel memory", [](Bytes& b) { setWord(b, 0x1c, 0x887fffb0); },
       ImageProblem::kHeaderChecksum, ImageProblem::kBadSavedArgument},
      {"saved record ending exactly at kernel memory's end", [](Bytes& b) { setWord(b, 0x1c, 0x887fffa8); },
       ImageProblem::kHeaderChecksum, ImageProblem::kNone},
      {"saved return address unaligned", [](Bytes& b) { setWord(b, 0x20, 0x88012342); },
       ImageProblem::kHeaderChecksum, ImageProblem::kBadSavedReturn},
      {"saved return address zero", [](Bytes& b) { setWord(b, 0x20, 0); }, ImageProblem::kHeaderChecksum,
       ImageProblem::kBadSavedReturn},
      {"a word of the saved record", [](Bytes& b) { setWord(b, 0x40, 7); }, ImageProblem::kHeaderChecksum,
       ImageProblem::kNone},
      {"no saved sp (an earlier engine's file)", [](Bytes& b) { setWord(b, 0xfc, 0); },
       ImageProblem::kHeaderChecksum, ImageProblem::kNoSavedStack},
      {"saved sp with no room for the registers below it", [](Bytes& b) { setWord(b, 0xfc, 0x88000020); },
       ImageProblem::kHeaderChecksum, ImageProblem::kNoSavedStack},
      {"saved sp in user memory", [](Bytes& b) { setWord(b, 0xfc, 0x08a00000); }, ImageProblem::kHeaderChecksum,
       ImageProblem::kNoSavedStack},
      {"the checksum marker alone",
       [](Bytes& b) {
         std::memset(b.data() + 0x80, 0, 0x20);
         setWord(b, 0x80, 0x4b435641);
       },
       ImageProblem::kBrokenChecksumRecord, ImageProblem::kBrokenChecksumRecord},
      {"a record without its marker", [](Bytes& b) { setWord(b, 0x80, 0); }, ImageProblem::kBrokenChecksumRecord,
       ImageProblem::kNone},
      {"a record of another version", [](Bytes& b) { setWord(b, 0x84, 2); }, ImageProblem::kBrokenChecksumRecord,
       ImageProblem::kBrokenChecksumRecord},
      {"a CRC word without a marker", [](Bytes& b) { setWord(b, 0x8c, 0x1234); },
       ImageProblem::kBlock1Checksum, ImageProblem::kBrokenChecksumRecord},
  };
  for (const Case& c : cases) {
    Bytes a = image(true);
    Bytes b = image(false);
    c.craft(a);
    c.craft(b);
    EXPECT_EQ(check(a), c.withChecksum) << c.name << " with checksum: " << ambervale::describeImageProblem(check(a));
    EXPECT_EQ(check(b), c.without) << c.name << " without: " << ambervale::describeImageProblem(check(b));
  }
}

// The header-only check (before a file is read whole) gives the header's
// verdicts; the blocks are the whole-image check's.
TEST(StateImageCheck, TheHeaderCheckAgreesWithTheWholeCheckOnTheHeader) {
  Bytes a = image(true);
  setWord(a, 0x24, 0x88054428);
  StateImage header;
  std::memcpy(&header, a.data(), sizeof header);
  EXPECT_EQ(ambervale::checkStateHeader(header, static_cast<std::uint32_t>(a.size()), kContinuation, kSmall),
            ImageProblem::kHeaderChecksum);
  Bytes b = image(true);
  b[0x101] ^= 1;
  std::memcpy(&header, b.data(), sizeof header);
  EXPECT_EQ(ambervale::checkStateHeader(header, static_cast<std::uint32_t>(b.size()), kContinuation, kSmall),
            ImageProblem::kNone);
}

TEST(StateChecksum, IsTheUsualCrc32) {
  const char text[] = "123456789";
  EXPECT_EQ(ambervale::crc32(0, reinterpret_cast<const std::uint8_t*>(text), 9), 0xcbf43926u);
  // Going on from a running value gives the CRC of the whole.
  const std::uint32_t part = ambervale::crc32(0, reinterpret_cast<const std::uint8_t*>(text), 4);
  EXPECT_EQ(ambervale::crc32(part, reinterpret_cast<const std::uint8_t*>(text) + 4, 5), 0xcbf43926u);
  EXPECT_EQ(ambervale::crc32(0, nullptr, 0), 0u);
  // Every start alignment and length against a CRC taken a bit at a time.
  std::uint8_t bytes[64];
  for (std::uint32_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (std::uint32_t start = 0; start < 4; ++start) {
    for (std::uint32_t length = 0; length + start <= sizeof bytes; ++length) {
      std::uint32_t crc = 0xffffffff;
      for (std::uint32_t i = start; i < start + length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
      }
      EXPECT_EQ(ambervale::crc32(0, bytes + start, length), ~crc) << start << " " << length;
    }
  }
}

}  // namespace
