/*
 * Holds the block compressor, expander and validator to known sources, hand-built blocks and a
 * separate reference decoder. compress() and expand() put canary bytes behind the buffers they
 * hand to the codec, so a test that goes through them also watches for writes out of bounds. An
 * intact block has to give its source back at the exact size and be refused with one byte less
 * room. For a damaged block the right answer is not known beforehand, so expectSameAsReference()
 * takes the reference decoder's answer as the rule. Hand-built rows carry no level tag and must
 * pass through ref::tagged before they are expanded.
 */
#include "engine/suspend/block_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/suspend/fastlz_reference.h"
#include "tests/engine/suspend/test_data.h"

namespace {

namespace codec = ambervale::codec;
namespace ref = fastlz_reference;
using test_data::Bytes;
using test_data::Kind;

// Wide enough that an overrun by several 8-byte word steps still lands inside the test's own
// buffer, where the canary loops can find it.
constexpr std::size_t kCanaryBytes = 64;
constexpr std::uint8_t kCanary = 0xa5;

// The codec counts in int, so sizes must stay below 2^31; the largest source here is 32 MiB.
int size(const Bytes& bytes) { return static_cast<int>(bytes.size()); }

// Compresses at level 1 into a buffer of the codec's own bound, the only limit this call has,
// since it is given no capacity. A refusal comes back as an empty block, which is why callers
// assert a size above 0 before they look at block[0].
Bytes compress(const Bytes& source) {
  Bytes block(static_cast<std::size_t>(codec::fastlz_bound(size(source))) + kCanaryBytes, kCanary);
  const int length = codec::fastlz_compress_level(1, source.data(), size(source), block.data());
  for (std::size_t i = static_cast<std::size_t>(codec::fastlz_bound(size(source))); i < block.size(); ++i) {
    EXPECT_EQ(block[i], kCanary) << "compressor wrote past its bound at " << i;
  }
  block.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return block;
}

// Expands into a buffer of exactly `capacity` bytes followed by canaries; the
// block sits in a buffer of its own exact size, so ASan sees any over-read.
struct Expanded {
  // Bytes produced, or 0 when the block was refused.
  int result;
  Bytes bytes;  // the first `result` bytes written
};
Expanded expand(const Bytes& block, std::size_t capacity) {
  Bytes exact(block);
  Bytes out(capacity + kCanaryBytes, kCanary);
  const int result = codec::fastlz_decompress(exact.empty() ? nullptr : exact.data(), size(exact),
                                              out.data(), static_cast<int>(capacity));
  for (std::size_t i = capacity; i < out.size(); ++i) {
    EXPECT_EQ(out[i], kCanary) << "expander wrote past its capacity at " << i;
  }
  // A refused block may have left partial output behind. Cutting to the result drops it, so that
  // comparisons see only bytes the expander vouches for.
  out.resize(static_cast<std::size_t>(result > 0 ? result : 0));
  return {result, out};
}

// Holds the codec's expander and validator against the reference decoder for
// one block and one capacity.
void expectSameAsReference(const Bytes& block, std::size_t capacity, const std::string& what) {
  const auto expected = ref::expand(block, capacity);
  const Expanded got = expand(block, capacity);
  if (expected) {
    EXPECT_EQ(got.result, size(*expected)) << what;
    EXPECT_TRUE(got.bytes == *expected) << what;
  } else {
    // The codec reports failure as 0 where the reference gives an empty optional.
    EXPECT_EQ(got.result, 0) << what;
  }
  // The validator is stricter than the expander: a block that yields fewer bytes than the capacity
  // expands well but does not validate. A block of 10 bytes expanded with room for 50 returns 10,
  // and validates for 10 only.
  const bool exact = expected && expected->size() == capacity;
  EXPECT_EQ(codec::fastlz_validate(block.data(), size(block), static_cast<int>(capacity)), exact)
      << what;
}

TEST(BlockCodecRoundTrip, EverySizeAndKindIsAValidLevel1BlockThatExpandsBack) {
  // The sizes sit around the format's steps: 16 and 17 around the all-literal limit, 32 and 33
  // around the longest literal run (33 literals need a second run), and 70000 lies well past the
  // 8192 bytes a level-1 match can reach back.
  const std::size_t sizes[] = {1, 2, 3, 4, 15, 16, 17, 18, 31, 32, 33, 63, 64, 65, 100, 263, 1000, 4096, 70000};
  const Kind kinds[] = {Kind::Zeros, Kind::Random, Kind::Code, Kind::Texture, Kind::Text, Kind::GameLike};
  for (const Kind kind : kinds) {
    for (const std::size_t n : sizes) {
      const std::string what = "kind " + std::to_string(static_cast<int>(kind)) + ", " + std::to_string(n) + " bytes";
      const Bytes source = test_data::make(kind, n);
      const Bytes block = compress(source);
      ASSERT_GT(block.size(), 0u) << what;
      EXPECT_LE(block.size(), static_cast<std::size_t>(codec::fastlz_bound(size(source)))) << what;
      // The top three bits of the first byte hold the level, 0 for level 1. They are free for it
      // because a block has to open with a literal run: there is no output yet that a match could
      // copy from.
      EXPECT_LT(block[0], 0x20) << what;
      const auto reference = ref::expand(block, n);
      ASSERT_TRUE(reference.has_value()) << what;
      EXPECT_TRUE(*reference == source) << what;
      const Expanded ours = expand(block, n);
      EXPECT_EQ(ours.result, size(source)) << what;
      EXPECT_TRUE(ours.bytes == source) << what;
      EXPECT_TRUE(codec::fastlz_validate(block.data(), size(block), size(source))) << what;
      // The validator answers for one exact size, so a size too large is as wrong as one too
      // small.
      EXPECT_FALSE(codec::fastlz_validate(block.data(), size(block), size(source) + 1)) << what;
      EXPECT_FALSE(codec::fastlz_validate(block.data(), size(block), size(source) - 1)) << what;
      // One byte too little room: the expander refuses rather than cut short.
      EXPECT_EQ(expand(block, n - 1).result, 0) << what;
    }
  }
}

TEST(BlockCodecRoundTrip, BlocksKeepTheUsualEncoderShape) {
  // Sources of 16 bytes or fewer are all literals; longer ones end in at least
  // 5 literal bytes, which FastLZ's own readers have always seen.
  const Bytes zeros(16, 0);
  // A control byte below 0x20 stands for that many literals plus one: 15 announces 16, and the
  // block is 17 bytes long.
  EXPECT_EQ(compress(zeros), (Bytes{15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const Bytes longZeros(1000, 0);
  const Bytes block = compress(longZeros);
  ASSERT_GE(block.size(), 6u);
  // Control byte 4 announces 5 literals, so the final run takes 6 bytes and its control byte is
  // the sixth from the end.
  EXPECT_EQ(block[block.size() - 6], 4) << "a final literal run of 5";
  // One literal (2 bytes), 994 zeros in four matches of 3 bytes each, since one match covers at
  // most 264, and the final run (6 bytes) come to about 20.
  EXPECT_LT(block.size(), 30u);
}

// Written wholly as literals, 100000 bytes take 3125 runs of 32, each with its control byte:
// 103125 bytes. The bound has to leave room for that growth.
TEST(BlockCodecRoundTrip, IncompressibleSourceStaysWithinTheWorstCase) {
  const Bytes source = test_data::make(Kind::Random, 100000);
  const Bytes block = compress(source);
  EXPECT_LE(block.size(), static_cast<std::size_t>(codec::fastlz_bound(size(source))));
  EXPECT_TRUE(codec::fastlz_validate(block.data(), size(block), size(source)));
}

TEST(BlockCodecRoundTrip, SmallBlocksAreNoLargerThanThoseOfFastLZsEncoderHabits) {
  // Pieces of memory that a game keeps apart: a small texture, a vector of
  // floats, and small pieces of each kind.
  Bytes vector(4096);
  // Each row of 37 floats is the row before it raised by 1.0, which is four steps of 0.25. Values
  // therefore return 33 floats, or 132 bytes, later: index 4 and index 37 both hold 1.0. The
  // encoder has to find matches at that distance, not only at 4.
  for (std::size_t i = 0; i < vector.size() / 4; ++i) {
    const float value = static_cast<float>(i % 37) * 0.25f + static_cast<float>(i / 37);
    std::memcpy(&vector[i * 4], &value, 4);
  }
  const std::pair<std::string, Bytes> sources[] = {
      {"texture 272", test_data::make(Kind::Texture, 272)},
      {"texture 4096", test_data::make(Kind::Texture, 4096)},
      {"float vector 4096", vector},
      {"game-like 4096", test_data::make(Kind::GameLike, 4096)},
      {"code 4096", test_data::make(Kind::Code, 4096)},
      {"text 272", test_data::make(Kind::Text, 272)},
      {"zeros 272", test_data::make(Kind::Zeros, 272)},
  };
  for (const auto& [name, source] : sources) {
    EXPECT_LE(compress(source).size(), ref::compress(1, source).size()) << name;
  }
}

TEST(BlockCodecRoundTrip, TheProbeStepRecoversWithinAFewKiBAfterIncompressibleData) {
  // Over incompressible data the probes spread out; the memory after it must
  // cost what it costs alone once the first few KiB are behind.
  const Bytes noise = test_data::make(Kind::Random, 8u << 20, 11);
  const std::size_t noiseBlock = compress(noise).size();
  for (const Kind kind : {Kind::Code, Kind::Text, Kind::GameLike}) {
    const Bytes after = test_data::make(kind, 1u << 20, 12);
    // What the bytes cost after the noise beyond what they cost alone. The sizes are made signed
    // before the subtraction, as the difference can be negative and would wrap around in size_t.
    auto extraFor = [&](std::size_t bytes) {
      Bytes both = noise;
      both.insert(both.end(), after.begin(), after.begin() + static_cast<std::ptrdiff_t>(bytes));
      const Bytes alone(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(bytes));
      return static_cast<long>(compress(both).size()) - static_cast<long>(noiseBlock) -
             static_cast<long>(compress(alone).size());
    };
    const long firstKiB = extraFor(4096);
    const long whole = extraFor(after.size());
    // Both figures contain the cost of the first 4 KiB, so the limit says that the rest of the 1
    // MiB may add no more than 64 bytes.
    EXPECT_LE(whole, firstKiB + 64) << "kind " << static_cast<int>(kind) << ": " << whole
                                    << " bytes more than alone, " << firstKiB << " of them in the first 4 KiB";
  }
}

TEST(BlockCodecBounded, StopsAtItsCapacityAndSaysSo) {
  for (const Kind kind : {Kind::GameLike, Kind::Random, Kind::Zeros}) {
    const Bytes source = test_data::make(kind, 50000);
    const Bytes full = compress(source);
    Bytes room(full.size() + kCanaryBytes, kCanary);
    // Exactly enough room: the same block.
    ASSERT_EQ(codec::fastlz_compress_bounded(source.data(), size(source), room.data(), size(full)), size(full));
    EXPECT_EQ(0, std::memcmp(room.data(), full.data(), full.size()));
    // Any less: 0, and nothing written past the capacity.
    for (const std::size_t less : {std::size_t{1}, std::size_t{7}, full.size() / 2, full.size() - 1}) {
      const std::size_t capacity = full.size() - less;
      // The calls before this one may have written inside the room, and with a smaller capacity
      // those bytes would now lie beyond the limit and look like an overrun.
      std::fill(room.begin(), room.end(), kCanary);
      EXPECT_EQ(codec::fastlz_compress_bounded(source.data(), size(source), room.data(), static_cast<int>(capacity)), 0)
          << "capacity " << capacity;
      for (std::size_t i = capacity; i < room.size(); ++i) {
        ASSERT_EQ(room[i], kCanary) << "capacity " << capacity << ", byte " << i;
      }
    }
  }
}

TEST(BlockCodecBounded, EveryCapacityOfASmallBlockGivesTheBlockOrNothingInside) {
  // Small outputs are where the writer's fast path must not be taken; the
  // last source starts with a short sequence (4 literals, a 4-byte match).
  Bytes shortFirst = {'w', 'x', 'y', 'z', 'w', 'x', 'y', 'z'};
  const Bytes noise = test_data::make(Kind::Random, 292);
  shortFirst.insert(shortFirst.end(), noise.begin(), noise.end());
  for (const Bytes& source : {test_data::make(Kind::GameLike, 300), test_data::make(Kind::Zeros, 300),
                              test_data::make(Kind::Code, 300), shortFirst}) {
    const Bytes full = compress(source);
    // Capacity 0 is left to RefusesWhatItCannotTake, which expects a refusal there whatever the
    // source.
    for (std::size_t capacity = 1; capacity <= full.size(); ++capacity) {
      Bytes room(capacity + kCanaryBytes, kCanary);
      const int got = codec::fastlz_compress_bounded(source.data(), size(source), room.data(),
                                                     static_cast<int>(capacity));
      EXPECT_EQ(got, capacity == full.size() ? size(full) : 0) << "capacity " << capacity;
      for (std::size_t i = capacity; i < room.size(); ++i) {
        ASSERT_EQ(room[i], kCanary) << "capacity " << capacity << ", byte " << i;
      }
    }
  }
}

TEST(BlockCodecBounded, RefusesWhatItCannotTake) {
  std::uint8_t in[32] = {};
  std::uint8_t out[64] = {};
  // The compressor writes level 1 only, although the expander reads both levels.
  EXPECT_EQ(codec::fastlz_compress_level(2, in, 32, out), 0);
  EXPECT_EQ(codec::fastlz_compress_level(0, in, 32, out), 0);
  EXPECT_EQ(codec::fastlz_compress_level(1, in, 0, out), 0);
  EXPECT_EQ(codec::fastlz_compress_level(1, in, -5, out), 0);
  EXPECT_EQ(codec::fastlz_compress_level(1, nullptr, 32, out), 0);
  EXPECT_EQ(codec::fastlz_compress_bounded(in, 32, out, 0), 0);
  EXPECT_EQ(codec::fastlz_compress_bounded(in, 32, nullptr, 64), 0);
}

// Hand-built blocks, one row per instruction shape that FastLZ's own
// compressor writes at level 1 and level 2.
struct HandBlock {
  std::string name;
  int level;
  Bytes block;     // untagged
  Bytes expected;  // written out by hand, or by the plain forward copy below
};

// Appends length bytes, each read distance bytes back from the current end. The copy goes byte by
// byte because a match may overlap its own output: from "abc", distance 3 and length 9 give
// "abcabcabcabc". A block copy would read bytes not yet made. The distance must be from 1 to the
// size of the history.
Bytes forwardCopy(Bytes history, std::size_t distance, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    history.push_back(history[history.size() - distance]);
  }
  return history;
}

// Builds the rows with the reference's instruction writers and states the output separately, so
// that a mistake shared by writer and decoder still shows. Each row opens with literals, which the
// level tag and the first match both depend on.
std::vector<HandBlock> handBlocks() {
  std::vector<HandBlock> rows;
  const Bytes eight = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  {
    Bytes b;
    ref::literals(b, {'x'});
    rows.push_back({"one literal", 1, b, {'x'}});
  }
  {
    const Bytes many = test_data::make(Kind::Random, 100);
    Bytes b;
    ref::literals(b, many);  // runs of 32, 32, 32, 4
    rows.push_back({"literal runs of 32 and a short one", 1, b, many});
  }
  {
    Bytes b;
    ref::literals(b, {'a', 'b', 'c'});
    // 9 is the shortest length in the long form: 0xe0, a length byte of 0, then the distance byte
    // 2, because distances are stored less one. Nothing follows it, so the expander must accept a
    // block without closing literals.
    ref::match(b, 3, 9);
    rows.push_back({"block ending in a long match", 1, b, {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'}});
  }
  {
    Bytes b;
    ref::literals(b, {'z'});
    // The smallest match there is: 0x20 for length 3 and a distance byte of 0 for distance 1.
    ref::match(b, 1, 3);
    ref::literals(b, {'y'});
    rows.push_back({"shortest match between literals", 1, b, {'z', 'z', 'z', 'z', 'y'}});
  }
  // Overlapping and plain matches: every distance 1..17 with short, long and
  // longest lengths, at both levels (the word copies change at 8 and 16).
  const Bytes seventeen = test_data::make(Kind::Random, 17, 5);
  for (const int level : {1, 2}) {
    for (std::size_t distance = 1; distance <= 17; ++distance) {
      // Lengths up to 8 fit in the control byte and 9 needs a length byte. 264 is 9 + 255, the
      // longest at level 1; at level 2 a length byte of 255 calls for another, so 264 is written
      // as 255, 0 while 263 still takes a single byte.
      for (const std::size_t length : {3, 4, 5, 7, 8, 9, 10, 17, 100, 263, 264}) {
        Bytes b;
        ref::literals(b, seventeen);
        if (level == 1) {
          ref::match(b, distance, length);
        } else {
          ref::level2Match(b, distance, length);
        }
        // The literal after the match shows whether the copy ended at the right place in both the
        // block and the output.
        ref::literals(b, {'!'});
        Bytes expected = forwardCopy(seventeen, distance, length);
        expected.push_back('!');
        rows.push_back({"level " + std::to_string(level) + " distance " + std::to_string(distance) + " length " +
                            std::to_string(length),
                        level, b, expected});
      }
    }
  }
  const Bytes history = test_data::make(Kind::Random, 80000, 99);
  auto withHistory = [&](std::size_t historyLength) {
    Bytes b;
    ref::literals(b, Bytes(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(historyLength)));
    return b;
  };
  auto historyOf = [&](std::size_t historyLength) {
    return Bytes(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(historyLength));
  };
  {
    // FastLZ's level-1 encoder splits a long match into pieces of 262.
    Bytes b = withHistory(300);
    ref::match(b, 300, 262);
    ref::match(b, 300, 262);
    ref::match(b, 300, 10);
    ref::literals(b, {1, 2, 3, 4, 5});
    // 262 + 262 + 10 = 534. Pieces at one distance continue each other, so they equal a single
    // copy of 534 bytes, the last 234 of which read bytes that the match itself produced.
    Bytes expected = forwardCopy(historyOf(300), 300, 534);
    expected.insert(expected.end(), {1, 2, 3, 4, 5});
    rows.push_back({"level 1 match split at 262", 1, b, expected});
  }
  // Level 1 stores the distance less one in 13 bits, so 8192 (0x1fff) is the furthest it can
  // reach.
  for (const std::size_t distance : {std::size_t{8191}, std::size_t{8192}}) {
    Bytes b = withHistory(9000);
    ref::match(b, distance, 264);
    rows.push_back({"level 1 distance " + std::to_string(distance), 1, b,
                    forwardCopy(historyOf(9000), distance, 264)});
  }
  // Length bytes after the first 9: 254 alone; 255, 0; 255, 255, 3; and for 5000, nineteen times
  // 255 and then 146.
  for (const std::size_t length : {std::size_t{9 + 254}, std::size_t{9 + 255}, std::size_t{9 + 255 + 255 + 3},
                                   std::size_t{5000}}) {
    Bytes b;
    ref::literals(b, eight);
    ref::level2Match(b, 1, length);
    rows.push_back({"level 2 long match " + std::to_string(length), 2, b, forwardCopy(eight, 1, length)});
  }
  // At level 2 a stored 0x1fff is no distance but a sign that two more bytes follow, counted from
  // 8192. So 8191 is the last near distance, 8192 the first far one, and 73727 (8192 + 65535) the
  // last. The 75000 bytes of history are there to cover it.
  for (const std::size_t distance : {std::size_t{8190}, std::size_t{8191}, std::size_t{8192}, std::size_t{8193},
                                     std::size_t{40000}, std::size_t{73727}}) {
    Bytes b = withHistory(75000);
    ref::level2Match(b, distance, 5);
    ref::level2Match(b, distance, 700);
    rows.push_back({"level 2 distance " + std::to_string(distance), 2, b,
                    forwardCopy(forwardCopy(historyOf(75000), distance, 5), distance, 700)});
  }
  return rows;
}

TEST(BlockCodecExpand, EveryInstructionShapeOfBothLevels) {
  for (const HandBlock& row : handBlocks()) {
    const Bytes block = ref::tagged(row.block, row.level);
    ASSERT_EQ(block[0] >> 5, row.level - 1) << row.name;
    // The reference decoder agrees with the hand-written expectation...
    const auto reference = ref::expand(block, row.expected.size());
    ASSERT_TRUE(reference.has_value()) << row.name;
    ASSERT_TRUE(*reference == row.expected) << row.name;
    // ...and so does the codec, at the exact size and with room to spare.
    const Expanded exact = expand(block, row.expected.size());
    EXPECT_EQ(exact.result, size(row.expected)) << row.name;
    EXPECT_TRUE(exact.bytes == row.expected) << row.name;
    // Spare room must not change the result: the expander ends where the block ends, not where the
    // buffer does.
    const Expanded roomy = expand(block, row.expected.size() + 100);
    EXPECT_EQ(roomy.result, size(row.expected)) << row.name;
    EXPECT_TRUE(roomy.bytes == row.expected) << row.name;
    EXPECT_TRUE(codec::fastlz_validate(block.data(), size(block), size(row.expected))) << row.name;
    EXPECT_EQ(expand(block, row.expected.size() - 1).result, 0) << row.name;
  }
}

TEST(BlockCodecExpand, NearDistancesFarFromTheEndsTakeTheWordCopies) {
  // A long block of matches at every distance 1..17 and every length class,
  // so that the walk far from both ends copies them, not the checked one.
  for (const int level : {1, 2}) {
    Bytes block;
    ref::literals(block, test_data::make(Kind::Random, 32, 3));
    Bytes expected = test_data::make(Kind::Random, 32, 3);
    // Three rounds of 17 distances and 15 lengths make 765 matches, so the block is long enough
    // for nearly all of them to lie far from both ends.
    for (int round = 0; round < 3; ++round) {
      for (std::size_t distance = 1; distance <= 17; ++distance) {
        for (const std::size_t length : {3, 4, 5, 7, 8, 9, 11, 12, 13, 16, 17, 25, 100, 263, 264}) {
          if (level == 1) {
            ref::match(block, distance, length);
          } else {
            ref::level2Match(block, distance, length);
          }
          expected = forwardCopy(expected, distance, length);
          // A fresh byte after each match keeps the history varied. After 263 bytes at distance 1
          // the last 17 bytes would otherwise be alike, and a copy from a wrong near distance
          // would go unnoticed.
          const Bytes one = {static_cast<std::uint8_t>(distance * 31 + length)};
          ref::literals(block, one);
          expected.push_back(one[0]);
        }
      }
    }
    const Bytes tagged = ref::tagged(block, level);
    // No spare room, less than one 8-byte word, and more than the longest match of 264, so that
    // the end of the output limits the copies in different ways.
    for (const std::size_t room : {expected.size(), expected.size() + 7, expected.size() + 300}) {
      const Expanded got = expand(tagged, room);
      EXPECT_EQ(got.result, size(expected)) << "level " << level << ", room " << room;
      EXPECT_TRUE(got.bytes == expected) << "level " << level << ", room " << room;
    }
  }
}

TEST(BlockCodecExpand, ALongLastMatchFillsTheOutputExactly) {
  // A level-2 block that ends in one long match at the exact output size:
  // the checked walk's copy, all but its last bytes in word steps.
  for (const std::size_t distance : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                     std::size_t{8}, std::size_t{9}, std::size_t{40}}) {
    const Bytes start = test_data::make(Kind::Random, 40, 17);
    Bytes block;
    ref::literals(block, start);
    // One match of 70000 is 274 length bytes of 255 and a last one of 121. With the exact room
    // there is no slack behind it, so a word step past the end would hit the canaries.
    ref::level2Match(block, distance, 70000);
    const Bytes expected = forwardCopy(start, distance, 70000);
    const Bytes tagged = ref::tagged(block, 2);
    for (const std::size_t room : {expected.size(), expected.size() + 3, expected.size() + 8}) {
      const Expanded got = expand(tagged, room);
      EXPECT_EQ(got.result, size(expected)) << "distance " << distance << ", room " << room;
      EXPECT_TRUE(got.bytes == expected) << "distance " << distance << ", room " << room;
    }
  }
}

TEST(BlockCodecExpand, BlocksOfFastLZsEncoderHabitsAtBothLevels) {
  const std::pair<Kind, std::size_t> sources[] = {{Kind::GameLike, 300000}, {Kind::Zeros, 100000},
                                                  {Kind::Text, 50000},      {Kind::Code, 50000},
                                                  {Kind::Texture, 50000},   {Kind::Random, 20000}};
  for (const int level : {1, 2}) {
    for (const auto& [kind, n] : sources) {
      const std::string what = "level " + std::to_string(level) + " kind " + std::to_string(static_cast<int>(kind));
      const Bytes source = test_data::make(kind, n);
      const Bytes block = ref::compress(level, source);
      const auto reference = ref::expand(block, n);
      // Checked first, so that a fault in the reference encoder is not taken for one in the codec.
      ASSERT_TRUE(reference && *reference == source) << "reference encoder itself is wrong: " << what;
      const Expanded ours = expand(block, n);
      EXPECT_EQ(ours.result, size(source)) << what;
      EXPECT_TRUE(ours.bytes == source) << what;
      EXPECT_TRUE(codec::fastlz_validate(block.data(), size(block), size(source))) << what;
    }
  }
}

// Corrupt and truncated blocks: the codec gives exactly what the reference
// decoder gives (0 where it fails), never touching memory outside its buffers.
std::vector<std::pair<std::string, Bytes>> sampleBlocks() {
  std::vector<std::pair<std::string, Bytes>> blocks;
  blocks.emplace_back("ours", compress(test_data::make(Kind::GameLike, 3000, 7)));
  blocks.emplace_back("reference level 1", ref::compress(1, test_data::make(Kind::GameLike, 3000, 8)));
  blocks.emplace_back("reference level 2", ref::compress(2, test_data::make(Kind::GameLike, 3000, 9)));
  for (const HandBlock& row : handBlocks()) {
    // The rows are picked by name: renaming one in handBlocks() drops it from the corruption tests
    // without any failure. These two bring a long chain of length bytes and a far distance.
    if (row.name == "level 2 long match 5000" || row.name == "level 2 distance 8192") {
      blocks.emplace_back(row.name, ref::tagged(row.block, row.level));
    }
  }
  return blocks;
}

TEST(BlockCodecCorrupt, EveryTruncationIsRefusedOrEndsAtAnInstruction) {
  for (const auto& [name, block] : sampleBlocks()) {
    // 1 MiB is more than any sample yields (the largest gives 75705 bytes), so this is the block's
    // true output size. The samples are intact, hence no check of the optional.
    const std::size_t full = ref::expand(block, 1u << 20)->size();
    for (std::size_t cut = 0; cut < block.size(); ++cut) {
      if (block.size() > 4000 && cut > 200 && cut < block.size() - 200) {
        continue;  // the long history blocks: their ends are what matters
      }
      const Bytes prefix(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut));
      // A cut between two instructions leaves a well-formed shorter block, so a plain "must be
      // refused" would be wrong; the reference decides for each cut.
      expectSameAsReference(prefix, full, name + " cut at " + std::to_string(cut));
    }
  }
}

TEST(BlockCodecCorrupt, RandomByteChangesMatchTheReference) {
  // A fixed start makes a failing round come up again on the next run.
  std::uint32_t state = 0xc0dec;
  for (const auto& [name, block] : sampleBlocks()) {
    const std::size_t full = ref::expand(block, 1u << 20)->size();
    for (int round = 0; round < 400; ++round) {
      Bytes changed = block;
      const int changes = 1 + static_cast<int>(test_data::nextRandom(state) % 3);
      for (int c = 0; c < changes; ++c) {
        const std::uint32_t r = test_data::nextRandom(state);
        // One draw gives both the position and the new value. A change may hit the same byte twice
        // or leave it as it was; that does no harm, as the comparison does not assume the block is
        // broken.
        changed[r % changed.size()] = static_cast<std::uint8_t>(r >> 24);
      }
      // Both the exact size and a little more room than the original needs.
      expectSameAsReference(changed, full, name + " round " + std::to_string(round));
      expectSameAsReference(changed, full + 40, name + " round " + std::to_string(round) + " roomy");
    }
  }
}

TEST(BlockCodecCorrupt, RefusesEachBrokenShape) {
  struct Case {
    const char* name;
    Bytes block;
    int capacity;
  };
  // Level 2, three literals, then a long match whose length bytes never end.
  Bytes floodOf255 = {0x20 | 2, 'a', 'b', 'c', 0xe0};
  // Enough to overflow a 32-bit length if the sum were not stopped in time.
  floodOf255.resize(9u << 20, 0xff);
  const Case cases[] = {
      {"level tag 2", {0x40, 'a'}, 16},
      {"level tag 7", {0xe0, 'a'}, 16},
      {"literal run past the block", {3, 'a', 'b', 'c'}, 16},
      {"literal run past the capacity", {3, 'a', 'b', 'c', 'd'}, 3},
      {"match before the output's start", {0, 'a', 0x20, 1}, 16},
      {"match reaching further back than produced", {1, 'a', 'b', 0x3f, 0xff}, 100},
      {"short match without its distance byte", {0, 'a', 0x20}, 16},
      {"level 1 long match without distance", {0, 'a', 0xe0, 5}, 100},
      {"level 1 long match without its length", {0, 'a', 0xe0}, 100},
      {"match past the capacity", {0, 'a', 0x20, 0}, 3},
      {"level 2 far match without its bytes", {0x20, 'a', 0x3f, 0xff, 0}, 100000},
      {"level 2 far distance beyond the output", {0x20, 'a', 0x3f, 0xff, 0, 0}, 100000},
      {"level 2 extension without end", {0x20, 'a', 0xe0, 0xff, 0xff}, 100000},
      {"level 2 flood of 255 bytes", floodOf255, 0x7fffffff},
  };
  for (const Case& c : cases) {
    Bytes exact(c.block);
    Bytes out(4096 + kCanaryBytes, kCanary);
    const int capacity = std::min(c.capacity, 4096);
    // The larger capacities are for the validator alone, which needs no output buffer. They keep a
    // refusal from being due merely to lack of room.
    if (c.capacity <= 4096) {
      EXPECT_EQ(codec::fastlz_decompress(exact.data(), size(exact), out.data(), capacity), 0) << c.name;
      for (std::size_t i = static_cast<std::size_t>(capacity); i < out.size(); ++i) {
        ASSERT_EQ(out[i], kCanary) << c.name;
      }
      EXPECT_FALSE(ref::expand(exact, static_cast<std::size_t>(capacity)).has_value()) << c.name;
    }
    EXPECT_FALSE(codec::fastlz_validate(exact.data(), size(exact), c.capacity)) << c.name;
  }
  std::uint8_t out[16];
  // The smallest valid block, one literal. It shows that the refusals around it come from the
  // other arguments and not from the block.
  const std::uint8_t good[] = {0, 'a'};
  EXPECT_EQ(codec::fastlz_decompress(good, 0, out, 16), 0) << "empty block";
  EXPECT_EQ(codec::fastlz_decompress(good, -1, out, 16), 0);
  EXPECT_EQ(codec::fastlz_decompress(nullptr, 2, out, 16), 0);
  EXPECT_EQ(codec::fastlz_decompress(good, 2, nullptr, 16), 0);
  EXPECT_EQ(codec::fastlz_decompress(good, 2, out, 0), 0);
  EXPECT_EQ(codec::fastlz_decompress(good, 2, out, 16), 1);
  EXPECT_FALSE(codec::fastlz_validate(good, 2, 0));
  EXPECT_TRUE(codec::fastlz_validate(good, 2, 1));
}

// The whole 32 MiB goes through as a single block, so positions and lengths far beyond the match
// window are exercised in one call.
TEST(BlockCodecLarge, MainMemorySizedSourceInOneCall) {
  constexpr std::size_t kMainMemory = 0x02000000;
  const Bytes source = test_data::make(Kind::GameLike, kMainMemory, 2024);
  const Bytes block = compress(source);
  ASSERT_GT(block.size(), 0u);
  EXPECT_LT(block.size(), kMainMemory / 2);
  EXPECT_TRUE(codec::fastlz_validate(block.data(), size(block), size(source)));
  const auto reference = ref::expand(block, kMainMemory);
  ASSERT_TRUE(reference.has_value());
  EXPECT_TRUE(*reference == source);
  const Expanded ours = expand(block, kMainMemory);
  EXPECT_EQ(ours.result, size(source));
  EXPECT_TRUE(ours.bytes == source);
  EXPECT_EQ(expand(block, kMainMemory - 1).result, 0);
}

}  // namespace
