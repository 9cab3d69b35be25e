// The origin record: its words, and the recorded-versus-running table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stick/origin_record.h"
#include "stick/state_warnings.h"

namespace ambervale::origin {
namespace {

// The baseline for these tests. The four entries stand for partitions 2, 8, 9 and 11 in that
// order, as the table below expects. The zeroed start also terminates gameId.
OriginFacts slim660() {
  OriginFacts f{};
  f.model = 1;
  f.systemVersion = 0x06060010;
  std::strcpy(f.gameId, "ULUS10041");
  f.partitions[0] = {0x88800000, 0x01800000};
  f.partitions[1] = {0x8B800000, 0x00400000};
  f.partitions[2] = {0x8A000000, 0x01800000};
  f.partitions[3] = {0x8BC00000, 0x00400000};
  return f;
}

// Fixes the layout word by word: marker, version, model, system version, three words of game
// identifier, then an address and a size for each partition. A change of order here would misread
// records already written.
TEST(OriginRecord, WordsAsTheHeaderKeepsThem) {
  u32 words[kRecordWords];
  // The fill is not zero, so a trailing word that writeRecord left untouched would fail the zero
  // check below.
  std::memset(words, 0xee, sizeof words);
  writeRecord(words, slim660());
  // Stored little-endian, this word's bytes are 41 56 4f 52, which read as "AVOR".
  EXPECT_EQ(words[0], 0x524f5641u);
  char marker[5] = {};
  std::memcpy(marker, &words[0], 4);
  EXPECT_STREQ(marker, "AVOR");
  EXPECT_EQ(words[1], kVersion);
  EXPECT_EQ(words[2], 1u);
  EXPECT_EQ(words[3], 0x06060010u);
  char game[12] = {};
  std::memcpy(game, &words[4], 12);
  EXPECT_STREQ(game, "ULUS10041");
  EXPECT_EQ(words[7], 0x88800000u);
  // Partition entry i takes words 7 + 2i and 8 + 2i, so the last one, i = 3, is at 13 and 14.
  EXPECT_EQ(words[13], 0x8BC00000u);
  EXPECT_EQ(words[14], 0x00400000u);
  for (u32 i = 15; i < kRecordWords; ++i) EXPECT_EQ(words[i], 0u) << i;

  OriginFacts back{};
  ASSERT_TRUE(readRecord(words, &back));
  EXPECT_EQ(firstDifference(back, slim660()), Difference::kNone);
}

TEST(OriginRecord, NoMarkerMeansNoRecord) {
  u32 words[kRecordWords] = {};
  OriginFacts facts{};
  EXPECT_FALSE(readRecord(words, &facts));
  words[0] = kMarker;  // version 0 was never written
  EXPECT_FALSE(readRecord(words, &facts));
}

TEST(OriginRecord, AGameIdentifierOfTwelveCharactersIsCutAndTerminated) {
  OriginFacts f = slim660();
  // Fills twelve bytes with no terminator, which strcpy could not do. The record gives back eleven
  // characters, the last byte being the terminator.
  std::memcpy(f.gameId, "ABCDEFGHIJKL", 12);
  u32 words[kRecordWords];
  writeRecord(words, f);
  OriginFacts back{};
  ASSERT_TRUE(readRecord(words, &back));
  EXPECT_STREQ(back.gameId, "ABCDEFGHIJK");
}

// One row: `apply` edits the running console's facts, while `made` and `here` are the exact lines
// expected for the recorded and the running side.
struct Change {
  const char* name;
  void (*apply)(OriginFacts&);
  Difference difference;
  const char* made;
  const char* here;
};

// The lines show converted values: 0x06060110 reads as 6.61, model 1 as 2g, and a size of
// 0x01800000 as 24576K (bytes divided by 1024).
const Change kChanges[] = {
    {"same console", [](OriginFacts&) {}, Difference::kNone, "", ""},
    {"6.61 firmware", [](OriginFacts& f) { f.systemVersion = 0x06060110; }, Difference::kSystemVersion,
     "made on 6.60", "this console runs 6.61"},
    {"6.35 firmware", [](OriginFacts& f) { f.systemVersion = 0x06030510; }, Difference::kSystemVersion,
     "made on 6.60", "this console runs 6.35"},
    {"a 3000", [](OriginFacts& f) { f.model = 2; }, Difference::kModel, "made on a 2g console",
     "this console is a 3g"},
    {"another game", [](OriginFacts& f) { std::strcpy(f.gameId, "NPJH50017"); }, Difference::kGame,
     "made in ULUS10041", "this game is NPJH50017"},
    {"extra RAM unlocked", [](OriginFacts& f) { f.partitions[0].size = 0x03300000; }, Difference::kPartition2,
     "made: p.2 24576K at 88800000", "here: p.2 52224K at 88800000"},
    {"partition 8 shrunk",
     [](OriginFacts& f) { f.partitions[1] = {0x8BB00000, 0x00100000}; }, Difference::kPartition8,
     "made: p.8 4096K at 8B800000", "here: p.8 1024K at 8BB00000"},
    {"partition 9 of size 0", [](OriginFacts& f) { f.partitions[2] = {0x8BB00000, 0}; }, Difference::kPartition9,
     "made: p.9 24576K at 8A000000", "here: p.9 0K at 8BB00000"},
    {"no partition 11", [](OriginFacts& f) { f.partitions[3] = {0, 0}; }, Difference::kPartition11,
     "made: p.11 4096K at 8BC00000", "here: p.11 0K at 00000000"},
    {"version and game both: the version is named",
     [](OriginFacts& f) {
       f.systemVersion = 0x06060110;
       std::strcpy(f.gameId, "NPJH50017");
     },
     Difference::kSystemVersion, "made on 6.60", "this console runs 6.61"},
};

TEST(OriginRecord, RecordedAgainstRunning) {
  for (const Change& c : kChanges) {
    // Only the running side is changed. The recorded side is the baseline passed through
    // writeRecord and readRecord, so each row also covers the round trip.
    OriginFacts running = slim660();
    c.apply(running);
    u32 words[kRecordWords];
    writeRecord(words, slim660());
    OriginFacts recorded{};
    ASSERT_TRUE(readRecord(words, &recorded));
    const Difference d = firstDifference(recorded, running);
    EXPECT_EQ(d, c.difference) << c.name;
    char made[kLineBytes];
    char here[kLineBytes];
    describeDifference(d, recorded, running, made, here, sizeof made);
    EXPECT_STREQ(made, c.made) << c.name;
    EXPECT_STREQ(here, c.here) << c.name;
    // Fitting the buffer is not enough: both lines must also keep to the length of a warning line.
    EXPECT_LE(std::strlen(made), kWarningLineLength) << c.name;
    EXPECT_LE(std::strlen(here), kWarningLineLength) << c.name;
  }
}

// Six bytes hold five characters and the terminator, so "made on 6.60" becomes "made " with its
// space. The one size passed applies to both buffers.
TEST(OriginRecord, LinesAreCutToTheirBuffers) {
  OriginFacts running = slim660();
  running.systemVersion = 0x06060110;
  char made[6];
  char here[6];
  describeDifference(Difference::kSystemVersion, slim660(), running, made, here, sizeof made);
  EXPECT_STREQ(made, "made ");
  EXPECT_STREQ(here, "this ");
}

}  // namespace
}  // namespace ambervale::origin
