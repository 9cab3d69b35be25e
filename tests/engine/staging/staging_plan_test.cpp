// planStaging on a table of upper-memory layouts.
#include <gtest/gtest.h>

#include <vector>

#include "engine/staging_plan.h"
#include "stick/state_image.h"
#include "stick/state_warnings.h"
#include "engine/suspend/block_codec.h"

namespace ambervale {
namespace {

// Checks the decision whether a save or load may use the free part of upper memory, and how many
// bytes it gets. Each table row starts from one baseline survey, changes a few fields and states
// the expected outcome and room. Separate tests cover the refusal held ready for a save whose
// image turns out too large, the smallest-image bound against real compressor output, and the
// warning texts behind the refusal codes. No console model is booted: the surveys are plain values
// filled in by hand.
constexpr u32 MiB = 1024 * 1024;

// The baseline is accepted by both operations, so a row's refusal comes from what its shape
// changes or from its file length. The partitions lie end to end: partition 9 runs from 0x8A000000
// for 24 MiB to 0x8B800000, where partition 8 begins. The room stops 256 bytes short of partition
// 9's end.
UpperMemorySurvey slimConsole() {
  UpperMemorySurvey s{};
  s.partition2 = {true, 0x88800000, 24 * MiB};
  s.partition9 = {true, 0x8A000000, 24 * MiB};
  s.partition8 = {true, 0x8B800000, 4 * MiB};
  s.partition11 = {true, 0x8BC00000, 4 * MiB};
  s.titleType = 0x120;
  s.room = 24 * MiB - 256;
  s.roomEnd = RoomEnd::kPartitionEnd;
  return s;
}

// An outcome of 0 means accepted, and refused rows expect a room of 0. Saves pass a fileLength of
// 0, since their image does not exist yet. As shape is a plain function pointer, its lambdas
// cannot capture anything.
struct Case {
  const char* name;
  void (*shape)(UpperMemorySurvey&);
  StagingOperation operation;
  u32 fileLength;
  s32 outcome;
  u32 room;
};

const Case kCases[] = {
    {"nothing else there: a save takes the partition", [](UpperMemorySurvey&) {}, StagingOperation::kSave, 0, 0,
     24 * MiB - 256},
    {"a load of a 10 MiB file", [](UpperMemorySurvey&) {}, StagingOperation::kLoad, 10 * MiB, 0, 24 * MiB - 256},
    {"8 MiB ISO cache: the room below its index",
     [](UpperMemorySurvey& s) {
       // 0xFFF600 bytes, which is 16 MiB less 2560.
       s.room = 0x8AFFF600 - 0x8A000000;
       s.roomEnd = RoomEnd::kIsoCache;
     },
     StagingOperation::kSave, 0, 0, 0x8AFFF600 - 0x8A000000},
    {"20 MiB ISO cache: a 6 MiB state does not fit",
     [](UpperMemorySurvey& s) {
       // 0x3FEE00 is 4 MiB less 4608 bytes, so 6 MiB is refused here while the next row's 3 MiB
       // fits the same room.
       s.room = 0x3FEE00;
       s.roomEnd = RoomEnd::kIsoCache;
     },
     StagingOperation::kLoad, 6 * MiB, kOutcomeIsoCache, 0},
    {"20 MiB ISO cache: a 3 MiB state fits",
     [](UpperMemorySurvey& s) {
       s.room = 0x3FEE00;
       s.roomEnd = RoomEnd::kIsoCache;
     },
     StagingOperation::kLoad, 3 * MiB, 0, 0x3FEE00},
    {"a plug-in block at the start of the partition",
     [](UpperMemorySurvey& s) {
       s.room = 0;
       s.roomEnd = RoomEnd::kOtherBlock;
     },
     StagingOperation::kSave, 0, kOutcomePluginBlocks, 0},
    {"a room below the smallest image",
     [](UpperMemorySurvey& s) {
       // One byte under the bound: a save is refused on the room alone, before any image length is
       // known.
       s.room = kSmallestImageBytes - 1;
       s.roomEnd = RoomEnd::kOtherBlock;
     },
     StagingOperation::kSave, 0, kOutcomePluginBlocks, 0},
    {"extra RAM: partition 2 reaches into the upper memory",
     [](UpperMemorySurvey& s) {
       // 0x88800000 plus 51 MiB is 0x8BB00000, exactly where the emptied partition 9 now starts.
       s.partition2.size = 51 * MiB;
       s.partition9 = {true, 0x8BB00000, 0};
       s.room = 0;
     },
     StagingOperation::kSave, 0, kOutcomeExtraRam, 0},
    {"extra RAM through the user segment's address",
     [](UpperMemorySurvey& s) {
       // The same 51 MiB, given by the user address. Partition 9 keeps its baseline values, so the
       // refusal must come from partition 2's end, 0x0BB00000, being recognised as 0x8BB00000 in
       // the kernel segment.
       s.partition2 = {true, 0x08800000, 0x03300000};
     },
     StagingOperation::kLoad, MiB, kOutcomeExtraRam, 0},
    {"partition 9 of size 0 alone", [](UpperMemorySurvey& s) { s.partition9 = {true, 0x8BB00000, 0}; },
     StagingOperation::kSave, 0, kOutcomeExtraRam, 0},
    {"no partition 9", [](UpperMemorySurvey& s) { s.partition9 = {false, 0, 0}; }, StagingOperation::kSave, 0,
     kOutcomeExtraRam, 0},
    {"partition 8 shrunk only: partition 9 still free",
     [](UpperMemorySurvey& s) { s.partition8 = {true, 0x8BB00000, MiB}; }, StagingOperation::kSave, 0, 0,
     24 * MiB - 256},
    {"homebrew 0x141", [](UpperMemorySurvey& s) { s.titleType = 0x141; }, StagingOperation::kSave, 0,
     kOutcomeHomebrew, 0},
    {"homebrew 0x152 on a load", [](UpperMemorySurvey& s) { s.titleType = 0x152; }, StagingOperation::kLoad, MiB,
     kOutcomeHomebrew, 0},
    {"other homebrew 0x144 is like a game", [](UpperMemorySurvey& s) { s.titleType = 0x144; },
     StagingOperation::kSave, 0, 0, 24 * MiB - 256},
    {"the UMD cache module", [](UpperMemorySurvey& s) { s.umdCacheLoaded = true; }, StagingOperation::kLoad, MiB,
     kOutcomeUmdCache, 0},
    {"network modules with the WLAN on: no save",
     [](UpperMemorySurvey& s) {
       s.networkLoaded = true;
       s.wlanPowered = true;
     },
     StagingOperation::kSave, 0, kOutcomeNetworkSession, 0},
    {"network modules with the WLAN off: a save", [](UpperMemorySurvey& s) { s.networkLoaded = true; },
     StagingOperation::kSave, 0, 0, 24 * MiB - 256},
    {"the WLAN on without network modules: a save", [](UpperMemorySurvey& s) { s.wlanPowered = true; },
     StagingOperation::kSave, 0, 0, 24 * MiB - 256},
    {"network modules, the WLAN's state unreadable: no save, said so",
     [](UpperMemorySurvey& s) {
       // wlanPowered stays false, so the unreadable flag has to be looked at in its own right;
       // otherwise this would pass as WLAN off.
       s.networkLoaded = true;
       s.wlanUnreadable = true;
     },
     StagingOperation::kSave, 0, kOutcomeNetworkUnknown, 0},
    {"the WLAN's state unreadable without network modules: a save",
     [](UpperMemorySurvey& s) { s.wlanUnreadable = true; }, StagingOperation::kSave, 0, 0, 24 * MiB - 256},
    {"network modules, the WLAN's state unreadable: a load goes on",
     [](UpperMemorySurvey& s) {
       s.networkLoaded = true;
       s.wlanUnreadable = true;
     },
     StagingOperation::kLoad, MiB, 0, 24 * MiB - 256},
    {"network session: a load goes on",
     [](UpperMemorySurvey& s) {
       s.networkLoaded = true;
       s.wlanPowered = true;
     },
     StagingOperation::kLoad, MiB, 0, 24 * MiB - 256},
    {"extra RAM wins over every other cause",
     [](UpperMemorySurvey& s) {
       // Three causes hold at once, so this row pins the order of the checks: homebrew and the UMD
       // cache must not be reported first.
       s.partition9 = {true, 0x8BB00000, 0};
       s.titleType = 0x141;
       s.umdCacheLoaded = true;
     },
     StagingOperation::kSave, 0, kOutcomeExtraRam, 0},
    {"a room larger than a load can take is cut to it", [](UpperMemorySurvey& s) { s.room = 0x01C00000; },
     StagingOperation::kSave, 0, 0, kLongestLoadableFile},
    {"a room reaching past the partition is cut to it",
     [](UpperMemorySurvey& s) {
       s.partition9.size = 8 * MiB;
       s.room = 16 * MiB;
     },
     StagingOperation::kSave, 0, 0, 8 * MiB},
    {"a file longer than the whole free partition: no tenant's doing", [](UpperMemorySurvey&) {},
     StagingOperation::kLoad, kStateFileReadLimit, kOutcomeDamagedStateFile, 0},
    {"a shrunk partition 9 too small with nobody in it",
     [](UpperMemorySurvey& s) {
       // The room still ends at the partition's end, so no tenant can be blamed for the 3 MiB file
       // not fitting; the shrunken partition itself is the cause.
       s.partition9.size = 2 * MiB;
       s.room = 2 * MiB - 256;
     },
     StagingOperation::kLoad, 3 * MiB, kOutcomeExtraRam, 0},
};

TEST(PlanStaging, EveryLayoutOfTheTable) {
  for (const Case& c : kCases) {
    // A fresh baseline for each row keeps one shape's changes out of the next.
    UpperMemorySurvey s = slimConsole();
    c.shape(s);
    const StagingPlan plan = planStaging(s, c.operation, c.fileLength);
    EXPECT_EQ(plan.outcome, c.outcome) << c.name;
    EXPECT_EQ(plan.room, c.room) << c.name;
    // Ties two separate functions together: a code has warning text exactly when it counts as a
    // tenant refusal, accepted rows included.
    EXPECT_EQ(stateWarning(plan.outcome).cause != nullptr, isTenantRefusal(plan.outcome)) << c.name;
  }
}

// The plan is made before the image's size is known, so it carries the later refusal with it,
// chosen by what ends the 8 MiB room.
TEST(PlanStaging, ASaveKnowsWhichRefusalAnImageTooLargeForItsRoomGets) {
  UpperMemorySurvey s = slimConsole();
  s.room = 8 * MiB;
  s.roomEnd = RoomEnd::kIsoCache;
  EXPECT_EQ(planStaging(s, StagingOperation::kSave, 0).outcomeIfTooLarge, kOutcomeIsoCache);
  s.roomEnd = RoomEnd::kOtherBlock;
  EXPECT_EQ(planStaging(s, StagingOperation::kSave, 0).outcomeIfTooLarge, kOutcomePluginBlocks);
}

// No image is smaller than the bound, and uniform memory comes close to it.
TEST(PlanStaging, TheSmallestImageBoundsWhatTheCompressorMakesOfUniformMemory) {
  std::vector<u8> block1(kBlock1SourceBytes, 0);
  std::vector<u8> block2(kBlock2SourceBytes, 0);
  // Both calls write here and the second overwrites the first, as only the lengths are used. The
  // buffer must therefore be large enough for either block's output.
  std::vector<u8> out(kMaxBlock1Length);
  const int length1 = codec::fastlz_compress_level(1, block1.data(), static_cast<int>(block1.size()), out.data());
  const int length2 = codec::fastlz_compress_level(1, block2.data(), static_cast<int>(block2.size()), out.data());
  // Checked while still signed, because a negative result would turn into a huge u32 in the sum
  // below.
  ASSERT_GT(length1, 0);
  ASSERT_GT(length2, 0);
  const u32 image = suspend::block2OffsetFor(static_cast<u32>(length1)) + static_cast<u32>(length2);
  EXPECT_GE(image, kSmallestImageBytes);
  // The upper limit, 2% above the bound, keeps the bound tight: one set far too low would still
  // pass the check before it.
  EXPECT_LT(image, kSmallestImageBytes + kSmallestImageBytes / 50);
}

TEST(StateWarnings, EveryRefusalHasTwoLinesAndNothingElseHasAny) {
  // The codes count downwards, so the first tenant code is the highest and the last the lowest.
  for (s32 code = kOutcomeFirstTenantCode; code >= kOutcomeLastTenantCode; --code) {
    const StateWarning w = stateWarning(code);
    // ASSERT rather than EXPECT, so that textLength below is not handed a null pointer.
    ASSERT_NE(w.cause, nullptr) << code;
    ASSERT_NE(w.change, nullptr) << code;
    EXPECT_GT(textLength(w.cause), 0u);
    EXPECT_GT(textLength(w.change), 0u);
  }
  EXPECT_EQ(stateWarning(0).cause, nullptr);
  EXPECT_EQ(stateWarning(-6).cause, nullptr);
  // One step past the loop's last code, to catch a range that runs on too far.
  EXPECT_EQ(stateWarning(kOutcomeLastTenantCode - 1).cause, nullptr);
}

}  // namespace
}  // namespace ambervale
