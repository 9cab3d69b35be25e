// The cache simulation behind the suspend benchmark's seconds: what counts as
// a fill and a write-back decides every figure it prints.
#include "bench/suspend/console_cost_model.h"

#include <gtest/gtest.h>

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
  console_cost::CostObserver observer;
  observer.fetched(0x040e0000, 8);                 // one instruction line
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

}  // namespace
