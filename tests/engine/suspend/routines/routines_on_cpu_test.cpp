// The real routine images, as the cross compiler built them, run at their
// window on the model's emulated CPU over the console's full memory map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/suspend/block_codec.h"
#include "engine/suspend/console_image_memory.h"
#include "engine/suspend/image_header.h"
#include "engine/suspend/suspend_images.h"
#include "model/config.h"
#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/memory/memory.h"
#include "model/memory/memory_layout.h"
#include "platform/host_cpu.h"
#include "platform/memory_map.h"
#include "tests/engine/suspend/routines/cpu_fixture.h"
#include "tests/engine/suspend/test_data.h"

namespace {

using namespace ambervale;
using namespace ambervale::suspend;
using platform::host::CpuRegisters;
using namespace routines_test;

// The console's Config: bits 8..6 and 11..9 both 2, a 16 KiB data cache and a
// 16 KiB instruction cache. The write-back then walks 0x800 << 2 = 8 KiB of
// index (both ways of each), the invalidation 0x1000 << 2 = 16 KiB.
constexpr u32 kConsoleConfig = (2u << 9) | (2u << 6);
constexpr u32 kDataWalkBytes = 0x2000;
constexpr u32 kInvalidateWalkBytes = 0x4000;
constexpr u32 kCacheLine = 0x40;

// TagLo/TagHi bit 20: the line is dirty. With tag bits 0x44000 the line's
// address (tag << 13) | index is 0x88000000 + index (bit 20 shifts out).
constexpr u32 kTagDirty = 1u << 20;
constexpr u32 kTagOfMainMemory = 0x44000;

// The snapshot's compressor is the codec's own code built for the console's
// CPU: its blocks are the host compressor's, byte for byte, so the codec's
// tests on the host speak for the blocks the console writes.
void expectBlockOfTheHostCompressor(const std::vector<u8>& source, const u8* block, u32 length, const char* what) {
  std::vector<u8> host(static_cast<std::size_t>(codec::fastlz_bound(static_cast<int>(source.size()))));
  const int hostLength = codec::fastlz_compress_level(1, source.data(), static_cast<int>(source.size()), host.data());
  EXPECT_EQ(static_cast<int>(length), hostLength) << what;
  const int common = std::min(hostLength, static_cast<int>(length));
  const auto difference = std::mismatch(host.begin(), host.begin() + common, block);
  EXPECT_EQ(difference.first, host.begin() + common)
      << what << " differs from the host compressor's at byte " << (difference.first - host.begin());
}

void expectBlocksOfTheHostCompressor(RoutineRunner& runner, const std::vector<u8>& block1,
                                     const std::vector<u8>& block2) {
  const ImageHeader& h = runner.header();
  expectBlockOfTheHostCompressor(block1, runner.imageBytes() + h.block1Offset, h.block1Length, "block 1");
  expectBlockOfTheHostCompressor(block2, runner.imageBytes() + h.block2Offset, h.block2Length, "block 2");
}

TEST_F(RoutinesOnCpu, SnapshotBuildsTheImageAndReturnsWithTheCallersRegisters) {
  fillCompressible(1);
  const std::vector<u8> block1 = captured(kBlock1Source, kBlock1SourceBytes);
  const std::vector<u8> block2 = captured(kBlock2Source, kBlock2SourceBytes);
  // The game's scratchpad, which the compressor borrows for its table.
  u8* scratchpad = bytes(platform::kScratchpad, platform::kScratchpadSize);
  for (u32 i = 0; i < platform::kScratchpadSize; ++i) scratchpad[i] = static_cast<u8>(i * 13 + 1);
  const std::vector<u8> gameScratchpad(scratchpad, scratchpad + platform::kScratchpadSize);

  CpuRegisters registers = callRegisters();
  runSnapshot(registers);
  EXPECT_TRUE(std::memcmp(scratchpad, gameScratchpad.data(), gameScratchpad.size()) == 0)
      << "the scratchpad is the game's again when the snapshot returns";

  // Back at the caller, with sp, ra and every callee-saved register as they came.
  EXPECT_EQ(registers.pc, model::layout::kReturnSentinel);
  EXPECT_EQ(registers.gpr[platform::host::kSp], kCallerStack);
  for (int reg = platform::host::kS0; reg <= 23; ++reg) {
    EXPECT_EQ(registers.gpr[reg], calleeSavedValue(reg)) << "s" << reg - platform::host::kS0;
  }
  EXPECT_EQ(registers.gpr[30], calleeSavedValue(30));

  const ImageHeader& h = header();
  EXPECT_EQ(h.magicA, kMagicA);
  EXPECT_EQ(h.magicB, kMagicB);
  EXPECT_EQ(h.marker, kMarkerSnapshot);
  EXPECT_EQ(h.block1Offset, 0x100u);
  EXPECT_EQ(h.block2Offset, (h.block1Length & ~0xfu) + 0x110);
  EXPECT_EQ(h.savedArgument, kRecordAddress);
  EXPECT_EQ(h.savedReturn, kSavedReturn);
  EXPECT_EQ(h.savedContinuation, continuationAddress());
  EXPECT_EQ(std::memcmp(h.savedRecord, recordAtSave().data(), kSavedRecordBytes), 0);
  EXPECT_LE(h.block2Offset + h.block2Length, kImageLimit);
  const u8* image = imageBytes();
  EXPECT_TRUE(std::all_of(image + 0x80, image + 0x100, [](u8 b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(image + 0x100 + h.block1Length, image + h.block2Offset,
                          [](u8 b) { return b == 0; }));

  EXPECT_EQ(expand(h.block1Offset, h.block1Length, kBlock1SourceBytes), block1);
  EXPECT_EQ(expand(h.block2Offset, h.block2Length, kBlock2SourceBytes), block2);
  expectBlocksOfTheHostCompressor(*this, block1, block2);
}

TEST_F(RoutinesOnCpu, RestorePutsTheImageBackAndGoesOnInTheRecordedContext) {
  fillCompressible(2);
  CpuRegisters snapshot = callRegisters();
  runSnapshot(snapshot);
  const std::vector<u8> block1 = captured(kBlock1Source, kBlock1SourceBytes);
  const std::vector<u8> block2 = captured(kBlock2Source, kBlock2SourceBytes);
  const std::vector<u8> record = recordAtSave();

  // The machine goes on: memory and the record change.
  fillCompressible(3);
  changeRecord();
  ASSERT_NE(captured(kBlock1Source, kBlock1SourceBytes), block1);
  ASSERT_NE(captured(kBlock2Source, kBlock2SourceBytes), block2);

  // Two dirty lines: way 0 of index 0x40 and way 1 of index 0x80. The first
  // cache instruction must come after both blocks are back.
  bool memoryBackAtFirstCacheOp = false;
  bool sawCacheOp = false;
  console().cpu().setConfigRegister(kConsoleConfig);
  console().cpu().setCacheHook([&](u32 operation, ConsoleAddress address) {
    if (!sawCacheOp) {
      sawCacheOp = true;
      memoryBackAtFirstCacheOp = captured(kBlock1Source, kBlock1SourceBytes) == block1 &&
                                 captured(kBlock2Source, kBlock2SourceBytes) == block2;
    }
    if (operation == 0x10) {
      const u32 tagLo = address == 0x40 ? (kTagDirty | kTagOfMainMemory) : kTagOfMainMemory;
      const u32 tagHi = address == 0x80 ? (kTagDirty | (kTagOfMainMemory + 1)) : 0;
      console().cpu().setTagRegisters(tagLo, tagHi);
    }
  });
  console().cpu().recordCoprocessor(true);

  CpuRegisters restore = callRegisters();
  runRestore(restore);

  // Memory and the record as they were at the snapshot; the marker says a
  // restore happened.
  EXPECT_EQ(captured(kBlock1Source, kBlock1SourceBytes), block1);
  EXPECT_EQ(captured(kBlock2Source, kBlock2SourceBytes), block2);
  EXPECT_EQ(recordNow(), record);
  EXPECT_EQ(header().marker, kMarkerRestored);
  EXPECT_TRUE(memoryBackAtFirstCacheOp);

  // The continuation ran with the saved a0 and ra, after the two replayed
  // instructions: sp lowered by 16 and ra stored at sp + 4.
  const Continuation& c = continuation();
  ASSERT_TRUE(c.reached);
  EXPECT_EQ(c.registers.gpr[platform::host::kA0], kRecordAddress);
  EXPECT_EQ(c.registers.gpr[platform::host::kRa], kSavedReturn);
  EXPECT_EQ(c.registers.gpr[platform::host::kSp], kCallerStack - 16);
  EXPECT_EQ(c.wordAtSpPlus4, kSavedReturn);

  // The walks: index loads over 8 KiB, write-backs of exactly the two dirty
  // lines, zero tags, then both store-tag operations over 16 KiB; nothing else.
  std::vector<model::CoprocessorEvent> expected;
  using Kind = model::CoprocessorEvent::Kind;
  const auto cacheOp = [](u32 operation, u32 address) {
    return model::CoprocessorEvent{Kind::kCache, 0, operation, address, 0};
  };
  const auto move = [](Kind kind, u32 value) { return model::CoprocessorEvent{kind, 0, 0, 0, value}; };
  expected.push_back(move(Kind::kReadConfig, kConsoleConfig));
  for (u32 index = 0; index < kDataWalkBytes; index += kCacheLine) {
    const u32 tagLo = index == 0x40 ? (kTagDirty | kTagOfMainMemory) : kTagOfMainMemory;
    const u32 tagHi = index == 0x80 ? (kTagDirty | (kTagOfMainMemory + 1)) : 0;
    expected.push_back(cacheOp(0x10, index));
    expected.push_back(move(Kind::kReadTagLo, tagLo));
    expected.push_back(move(Kind::kReadTagHi, tagHi));
    if (index == 0x40) expected.push_back(cacheOp(0x1a, 0x88000000 | index));
    if (index == 0x80) expected.push_back(cacheOp(0x1a, 0x88002000 | index));
  }
  expected.push_back(move(Kind::kReadConfig, kConsoleConfig));
  expected.push_back(move(Kind::kWriteTagLo, 0));
  expected.push_back(move(Kind::kWriteTagHi, 0));
  for (u32 index = 0; index < kInvalidateWalkBytes; index += kCacheLine) {
    expected.push_back(cacheOp(0x01, index));
    expected.push_back(cacheOp(0x03, index));
  }
  std::vector<model::CoprocessorEvent> seen = console().cpu().coprocessorEvents();
  for (model::CoprocessorEvent& event : seen) {
    EXPECT_GE(event.pc, kRoutineWindow);
    EXPECT_LT(event.pc, kRoutineWindow + kRestoreRoutineLength);
    event.pc = 0;
  }
  EXPECT_EQ(seen, expected);
}

// One run at full size over memory like a game's (code, textures, text, some
// incompressible pages, zeros): every byte of both ranges comes back.
TEST_F(RoutinesOnCpu, GameLikeMemoryComesBackWholeAfterASnapshotAndARestore) {
#if defined(AMBERVALE_SKIP_FULL_SIZE_RUN)
  GTEST_SKIP() << "runs in the build without sanitizers (emulated memory traffic only)";
#endif
  fillWith(test_data::make(test_data::Kind::GameLike, 0x00800000, 4));
  const std::vector<u8> block1 = captured(kBlock1Source, kBlock1SourceBytes);
  const std::vector<u8> block2 = captured(kBlock2Source, kBlock2SourceBytes);
  CpuRegisters snapshot = callRegisters();
  runSnapshot(snapshot);
  const ImageHeader& h = header();
  ASSERT_EQ(h.magicA, kMagicA);
  ASSERT_EQ(h.magicB, kMagicB);
  EXPECT_EQ(expand(h.block1Offset, h.block1Length, kBlock1SourceBytes), block1);
  EXPECT_EQ(expand(h.block2Offset, h.block2Length, kBlock2SourceBytes), block2);
  expectBlocksOfTheHostCompressor(*this, block1, block2);

  fillCompressible(5);
  CpuRegisters restore = callRegisters();
  runRestore(restore);
  EXPECT_TRUE(continuation().reached);
  EXPECT_EQ(captured(kBlock1Source, kBlock1SourceBytes), block1);
  EXPECT_EQ(captured(kBlock2Source, kBlock2SourceBytes), block2);
}

// The compressor's bulk (hand-scheduled for the console's CPU) hands each
// sequence back to the C++ loop once the output nears the end of its room:
// with a room just large enough for the image the blocks are still the host
// compressor's, and with one byte less the snapshot gives the image up; in
// neither case is a byte past the room written.
TEST_F(RoutinesOnCpu, ARoomJustLargeEnoughGetsTheHostCompressorsBlocksAndOneByteLessNoImage) {
#if defined(AMBERVALE_SKIP_FULL_SIZE_RUN)
  GTEST_SKIP() << "runs in the build without sanitizers (emulated memory traffic only)";
#endif
  // Block 2 ends in runs of incompressible bytes, each with a few zeros
  // after it, and then a page of zeros: the output reaches the room's end
  // while the source still has a page to go, in long literal runs and short
  // matches.
  fillWith(test_data::make(test_data::Kind::GameLike, 0x00800000, 6));
  test_data::Bytes noise = test_data::make(test_data::Kind::Random, 0x11000, 7);
  for (std::size_t at = 0; at < 0x10000; at += 128) std::memset(noise.data() + at + 112, 0, 16);
  std::memset(noise.data() + 0x10000, 0, 0x1000);
  std::memcpy(bytes(kBlock2Source + kBlock2SourceBytes - noise.size(), static_cast<u32>(noise.size())), noise.data(),
              noise.size());
  const std::vector<u8> block1 = captured(kBlock1Source, kBlock1SourceBytes);
  const std::vector<u8> block2 = captured(kBlock2Source, kBlock2SourceBytes);
  std::vector<u8> host(static_cast<std::size_t>(codec::fastlz_bound(static_cast<int>(block1.size()))));
  const int length1 = codec::fastlz_compress_level(1, block1.data(), static_cast<int>(block1.size()), host.data());
  const int length2 = codec::fastlz_compress_level(1, block2.data(), static_cast<int>(block2.size()), host.data());
  const u32 needed = block2OffsetFor(static_cast<u32>(length1)) + static_cast<u32>(length2);
  ASSERT_LT(needed + 64, kImageLimit);

  constexpr u8 kPastTheRoom = 0xa5;
  for (const u32 room : {needed, needed - 1}) {
    SCOPED_TRACE(room == needed ? "just large enough" : "one byte short");
    u32* const roomWords = reinterpret_cast<u32*>(bytes(kRoutineRoomWords, 8));
    roomWords[0] = kRoutineRoomMarker;
    roomWords[1] = room;
    u8* const past = bytes(kSnapshotAreaAddress + room, 64);
    std::memset(past, kPastTheRoom, 64);
    CpuRegisters snapshot = callRegisters();
    runSnapshot(snapshot);
    const ImageHeader& h = header();
    if (room == needed) {
      ASSERT_EQ(h.magicA, kMagicA);
      ASSERT_EQ(h.magicB, kMagicB);
      EXPECT_EQ(h.block2Offset + h.block2Length, needed);
      expectBlocksOfTheHostCompressor(*this, block1, block2);
    } else {
      EXPECT_NE(h.magicA, kMagicA);
      EXPECT_NE(h.magicB, kMagicB);
    }
    EXPECT_TRUE(std::all_of(past, past + 64, [](u8 b) { return b == kPastTheRoom; }));
  }
}

}  // namespace
