#include <gtest/gtest.h>

#include "model/console.h"
#include "model/memory/memory.h"
#include "model/memory/memory_layout.h"
#include "platform/address.h"
#include "platform/module_state.h"

namespace {

struct AliasCase {
  u32 write;
  u32 read;
};

// Every segment view of a byte is the same byte, as the CPU's segments make it.
TEST(Memory, SegmentAliasesReachTheSameBytes) {
  model::Console console;
  const AliasCase cases[] = {
      {0x88000000, 0x08000000},  // kernel cached / user
      {0x88123450, 0xA8123450},  // kernel cached / kernel uncached
      {0x08800010, 0x48800010},  // user / user uncached
      {0x89FFFFFC, 0x09FFFFFC},  // last word of main memory
      {0x8A000000, 0xAA000000},  // upper memory
      {0x8BFFFFFC, 0x0BFFFFFC},  // last word of upper memory
      {0x04000000, 0x44000000},  // video memory / uncached
      {0x041FFFFC, 0x841FFFFC},  // last word of video memory
  };
  u32 value = 0x11223344;
  for (const auto& c : cases) {
    console.memory().write32(c.write, value);
    EXPECT_EQ(console.memory().read32(c.read), value) << std::hex << c.write << " vs " << c.read;
    EXPECT_EQ(*platform::toPointer<u32>(c.read), value);
    value += 0x01010101;
  }
}

TEST(Memory, PointerAndAddressRoundTrip) {
  model::Console console;
  u8* p = platform::toPointer<u8>(0x08812345);
  EXPECT_EQ(platform::pointerToAddress(p), 0x88812345u);
  EXPECT_EQ(platform::pointerToAddress(platform::toPointer<u8>(0x44000010)), 0x04000010u);
}

TEST(Memory, EachBootStartsZeroed) {
  {
    model::Console console;
    console.memory().write32(0x88800000, 0xdeadbeef);
  }
  model::Console console;
  EXPECT_EQ(console.memory().read32(0x88800000), 0u);
}

using MemoryDeathTest = ::testing::Test;

TEST(MemoryDeathTest, AccessOutsideTheMapNamesTheAddress) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        model::Console console;
        console.memory().read32(0x8C000000);
      },
      "0x8c000000");
  EXPECT_DEATH(
      {
        model::Console console;
        console.memory().read32(0x04200000);
      },
      "0x04200000");
  EXPECT_DEATH(
      {
        model::Console console;
        console.memory().bytes(0x89FFFFFE, 4);  // straddles the end of main memory... into upper
        console.memory().bytes(0x8BFFFFFE, 4);
      },
      "0x8bfffffe");
}

TEST(Memory, ReservedAreasAreAlignedAndDistinct) {
  model::Console console;
  const u32 a = console.memory().reserve(10, 16, "a");
  const u32 b = console.memory().reserve(4, 64, "b");
  EXPECT_GE(a, model::layout::kModelArea);
  EXPECT_EQ(b % 64, 0u);
  EXPECT_GE(b, a + 10);
}

struct SampleState {
  u32 words[4];
};

// A module's state lives in simulated memory, so restoring memory restores it.
TEST(ModuleState, LivesInSimulatedMemoryAndComesBackWithIt) {
  model::Console console;
  auto& state = platform::moduleState<SampleState>("SampleModule");
  EXPECT_EQ(state.words[0], 0u);
  const u32 address = platform::pointerToAddress(&state);
  EXPECT_GE(address, model::layout::kModelArea);
  state.words[2] = 7;
  const u32 saved = console.memory().read32(address + 8);
  state.words[2] = 9;
  console.memory().write32(address + 8, saved);
  EXPECT_EQ(platform::moduleState<SampleState>("SampleModule").words[2], 7u);
}

TEST(ModuleState, IsFreshOnEveryBoot) {
  {
    model::Console console;
    platform::moduleState<SampleState>("SampleModule").words[0] = 5;
  }
  model::Console console;
  EXPECT_EQ(platform::moduleState<SampleState>("SampleModule").words[0], 0u);
}

}  // namespace
