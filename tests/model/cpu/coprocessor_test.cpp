// Coprocessor 0 as the suspend-time routines use it: Config, the tag
// registers and cache operations, watched and recorded.
#include "tests/model/cpu/cpu_fixture.h"

namespace cpu_test {
namespace {

using namespace mips;
using platform::callCode;
using Kind = model::CoprocessorEvent::Kind;

// The data-cache write-back walk's shape: Config bits 6-8 give n, for each
// line index below 0x800 << n load the tags and read TagLo and TagHi; returns
// the sum of every tag read.
const std::vector<u32> kTagWalk = {
    mfc0(t0, kConfig), srl(t0, t0, 6), andi(t0, t0, 7),
    addiu(t1, zero, 0x800), sllv(t1, t1, t0),
    move(t2, zero), move(v0, zero),
    cache(0x10, 0, t2), mfc0(t3, kTagLo), mfc0(t4, kTagHi),  // index 7: the loop
    addu(v0, v0, t3), addu(v0, v0, t4),
    addiu(t2, t2, 0x40), bne(t2, t1, -7), nop,
    jr(ra), nop,
};
constexpr u32 kLoopOffset = 7 * 4;

// The invalidation walk's shape: zero tags stored for 0x100 bytes of indexes.
const std::vector<u32> kTagClear = {
    mtc0(zero, kTagLo), mtc0(zero, kTagHi), move(t2, zero), addiu(t1, zero, 0x100),
    cache(0x01, 0, t2), cache(0x03, 0, t2), addiu(t2, t2, 0x40), bne(t2, t1, -4), nop,
    jr(ra), nop,
};

TEST_F(CpuTest, ConfigReadsTheEmulatedCpusOwnValueUntilSet) {
  const ConsoleAddress readConfig = place({mfc0(v0, kConfig), jr(ra), nop});
  EXPECT_EQ(callCode(readConfig), model::Cpu::kEmulatedConfig);
  cpu.setConfigRegister(0x12345678);
  EXPECT_EQ(callCode(readConfig), 0x12345678u);
  EXPECT_EQ(cpu.configRegister(), 0x12345678u);
}

TEST_F(CpuTest, TheTagWalkSeesConfigAndTheTagsTheCacheHookLoads) {
  constexpr u32 kConfigWithN1 = 1u << 6;  // 0x1000 bytes of indexes: 64 lines
  constexpr u32 kLines = 64;
  constexpr u32 kDirty = 1u << 20;
  cpu.setConfigRegister(kConfigWithN1);
  cpu.setCacheHook([this](u32 operation, ConsoleAddress address) {
    if (operation == 0x10) cpu.setTagRegisters(address | kDirty, address + 1);
  });
  cpu.recordCoprocessor(true);
  const ConsoleAddress walk = place(kTagWalk);

  u32 expected = 0;
  for (u32 i = 0; i < kLines; ++i) expected += ((i * 0x40) | kDirty) + (i * 0x40 + 1);
  EXPECT_EQ(callCode(walk), expected);

  const auto& events = cpu.coprocessorEvents();
  ASSERT_EQ(events.size(), 1 + 3 * kLines);
  EXPECT_EQ(events[0], (model::CoprocessorEvent{Kind::kReadConfig, walk, 0, 0, kConfigWithN1}));
  for (u32 i = 0; i < kLines; ++i) {
    const u32 index = i * 0x40;
    const ConsoleAddress loop = walk + kLoopOffset;
    EXPECT_EQ(events[1 + 3 * i], (model::CoprocessorEvent{Kind::kCache, loop, 0x10, index, 0}));
    EXPECT_EQ(events[2 + 3 * i],
              (model::CoprocessorEvent{Kind::kReadTagLo, loop + 4, 0, 0, index | kDirty}));
    EXPECT_EQ(events[3 + 3 * i], (model::CoprocessorEvent{Kind::kReadTagHi, loop + 8, 0, 0, index + 1}));
  }
  cpu.clearCoprocessorEvents();
  EXPECT_TRUE(cpu.coprocessorEvents().empty());
}

TEST_F(CpuTest, TagWritesAndCacheOperationsAreRecordedInOrder) {
  cpu.setTagRegisters(5, 6);
  cpu.recordCoprocessor(true);
  const ConsoleAddress clear = place(kTagClear);
  callCode(clear);
  EXPECT_EQ(cpu.tagLo(), 0u);
  EXPECT_EQ(cpu.tagHi(), 0u);

  std::vector<model::CoprocessorEvent> expected = {
      {Kind::kWriteTagLo, clear, 0, 0, 0},
      {Kind::kWriteTagHi, clear + 4, 0, 0, 0},
  };
  for (u32 index = 0; index < 0x100; index += 0x40) {
    expected.push_back({Kind::kCache, clear + 16, 0x01, index, 0});
    expected.push_back({Kind::kCache, clear + 20, 0x03, index, 0});
  }
  EXPECT_EQ(cpu.coprocessorEvents(), expected);

  // Off: the watch goes on, nothing more is kept.
  cpu.recordCoprocessor(false);
  callCode(clear);
  EXPECT_EQ(cpu.coprocessorEvents().size(), expected.size());
}

TEST_F(CpuTest, TheCacheOperationAddressIsBasePlusOffset) {
  cpu.recordCoprocessor(true);
  const ConsoleAddress routine = place({jr(ra), cache(0x1a, -0x40, a0)});
  callCode(routine, 0x88001000u);
  ASSERT_EQ(cpu.coprocessorEvents().size(), 1u);
  EXPECT_EQ(cpu.coprocessorEvents()[0].address, 0x88000fc0u);
  EXPECT_EQ(cpu.coprocessorEvents()[0].operation, 0x1au);
}

}  // namespace
}  // namespace cpu_test
