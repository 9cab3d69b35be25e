// The cache simulation behind the suspend benchmark's seconds: what counts as
// a fill and a write-back decides every figure it prints.
#include "bench/suspend/console_cost_model.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/console.h"

namespace {

using console_cost::Cache;
using console_cost::kCacheBytes;
using console_cost::kCacheWays;
using console_cost::kLineBytes;

// Addresses that fall on the same set: one way's worth of bytes apart.
constexpr std::uint32_t kWayBytes = kCacheBytes / kCacheWays;
constexpr std::uint32_t kBase = 0x88100000;

TEST(ConsoleCostModel, EachLineFillsOnceWhileItStaysInTheCache) {
  Cache cache;
  // A word, the rest of its line, and the line again: one fill.
  cache.access(kBase, 4, false);
  cache.access(kBase + 4, kLineBytes - 4, false);
  cache.access(kBase, 4, false);
  EXPECT_EQ(cache.fills(), 1u);
  // A load across a line boundary touches both lines.
  cache.access(kBase + kLineBytes - 2, 4, false);
  EXPECT_EQ(cache.fills(), 2u);
  // The user view of the same memory is the same physical line.
  cache.access(kBase & 0x1fffffff, 4, false);
  EXPECT_EQ(cache.fills(), 2u);
}

TEST(ConsoleCostModel, TwoWaysKeepTheMostRecentlyUsedAndWriteBackOnlyDirtyVictims) {
  Cache cache;
  const std::uint32_t a = kBase, b = kBase + kWayBytes, c = kBase + 2 * kWayBytes;
  cache.access(a, 4, true);   // dirty
  cache.access(b, 4, false);  // clean
  cache.access(a, 4, false);  // a is now the most recent
  cache.access(c, 4, false);  // evicts b: clean, no write-back
  EXPECT_EQ(cache.fills(), 3u);
  EXPECT_EQ(cache.writeBacks(), 0u);
  cache.access(a, 4, false);  // still there
  EXPECT_EQ(cache.fills(), 3u);
  cache.access(b, 4, false);  // evicts c (least recent), clean
  cache.access(c, 4, false);  // evicts a, dirty: written back
  EXPECT_EQ(cache.fills(), 5u);
  EXPECT_EQ(cache.writeBacks(), 1u);
  // A flush writes back what is still dirty, once.
  cache.access(b, 4, true);
  cache.flush();
  cache.flush();
  EXPECT_EQ(cache.writeBacks(), 2u);
}

TEST(ConsoleCostModel, SecondsAddTheMissesToTheInstructions) {
  model::Console console;
  console_cost::CostObserver observer(console.memory());
  observer.fetched(0x040e0000, 8);                 // one instruction line (two nops)
  observer.stored(kBase, 4);                       // a data line, left dirty
  observer.loaded(0x48000000 | (kBase & 0x1fffffff), 4);  // uncached user view
  const console_cost::Cost cost = observer.cost(1000);
  EXPECT_EQ(cost.instructionFills, 1u);
  EXPECT_EQ(cost.dataFills, 1u);
  EXPECT_EQ(cost.writeBacks, 1u);  // the closing flush
  EXPECT_EQ(cost.uncached, 1u);
  EXPECT_EQ(cost.clocks(), 1000 + 2 * console_cost::kLineFillClocks + console_cost::kWriteBackClocks +
                               console_cost::kUncachedAccessClocks);
  EXPECT_DOUBLE_EQ(cost.seconds(), static_cast<double>(cost.clocks()) / console_cost::kClockHz);
}

TEST(ConsoleCostModel, WaitsForALoadUsedAtOnceAndForTheMultipliersResult) {
  model::Console console;
  // lw t0,0(a0); addu t1,t0,t0 (waits 1); lwl t2,3(a0); lwr t2,0(a0) (the
  // pair merges: no wait); multu a0,a1; mflo v0 (waits kMultiplyClocks - 1);
  // lw t3,0(a0) ending the run, used by the next run's first instruction.
  const std::uint32_t first[] = {0x8c880000, 0x01084821, 0x888a0003, 0x988a0000, 0x00850019, 0x00001012,
                                 0x8c8b0000};
  const std::uint32_t second[] = {0x016b6021, 0x00000000};
  constexpr std::uint32_t kFirst = 0x040e0000, kSecond = 0x040e0100;
  std::memcpy(console.memory().bytes(kFirst, sizeof first), first, sizeof first);
  std::memcpy(console.memory().bytes(kSecond, sizeof second), second, sizeof second);
  console_cost::CostObserver observer(console.memory());
  observer.fetched(kFirst, sizeof first);
  observer.fetched(kSecond, sizeof second);
  // The scratchpad is outside both caches and costs nothing.
  observer.loaded(0x00010000, 4);
  observer.stored(0x00013ffc, 4);
  const console_cost::Cost cost = observer.cost(9);
  EXPECT_EQ(cost.loadUseStalls, 2u);
  EXPECT_EQ(cost.multiplyDivideStalls, console_cost::kMultiplyClocks - 1);
  EXPECT_EQ(cost.scratchpad, 2u);
  EXPECT_EQ(cost.dataFills, 0u);
  EXPECT_EQ(cost.instructionFills, 2u);
  EXPECT_EQ(cost.clocks(), 9 + 2 * console_cost::kLineFillClocks + 2 * console_cost::kLoadUseStallClocks +
                               console_cost::kMultiplyClocks - 1);
}

}  // namespace
