#include "bench/suspend/console_cost_model.h"

namespace console_cost {
namespace {

constexpr std::uint32_t kSets = kCacheBytes / kLineBytes / kCacheWays;
static_assert(kSets * kLineBytes * kCacheWays == kCacheBytes);
// Cached and uncached views of the same memory differ only in these bits;
// the caches work on physical addresses.
constexpr std::uint32_t kPhysicalMask = 0x1fffffff;

// The uncached views: kernel 0xa0000000-0xbfffffff and the user views with
// bit 30 set (0x44000000 video memory, 0x48000000 main memory).
bool isUncached(std::uint32_t address) {
  return (address >> 29) == 5 || (address >> 29) == 2;
}

}  // namespace

Cache::Cache() : ways_(kSets * kCacheWays) {}

void Cache::touchLine(std::uint32_t line, bool write) {
  ++clock_;
  Way* set = &ways_[(line % kSets) * kCacheWays];
  const std::uint32_t tag = line / kSets;
  Way* victim = &set[0];
  for (std::uint32_t w = 0; w < kCacheWays; ++w) {
    Way& way = set[w];
    if (way.valid && way.tag == tag) {
      way.used = clock_;
      way.dirty = way.dirty || write;
      return;
    }
    if (!way.valid || (victim->valid && way.used < victim->used)) victim = &way;
  }
  ++fills_;
  if (victim->valid && victim->dirty) ++writeBacks_;
  *victim = Way{tag, true, write, clock_};
}

void Cache::access(std::uint32_t address, std::uint32_t bytes, bool write) {
  const std::uint32_t physical = address & kPhysicalMask;
  const std::uint32_t first = physical / kLineBytes;
  const std::uint32_t last = (physical + (bytes == 0 ? 0 : bytes - 1)) / kLineBytes;
  for (std::uint32_t line = first; line <= last; ++line) touchLine(line, write);
}

void Cache::flush() {
  for (Way& way : ways_) {
    if (way.valid && way.dirty) {
      ++writeBacks_;
      way.dirty = false;
    }
  }
}

std::uint64_t Cost::clocks() const {
  return instructions + (instructionFills + dataFills) * kLineFillClocks + writeBacks * kWriteBackClocks +
         uncached * kUncachedAccessClocks;
}

void CostObserver::fetched(ConsoleAddress address, u32 bytes) { instruction_.access(address, bytes, false); }

void CostObserver::loaded(ConsoleAddress address, u32 bytes) {
  if (isUncached(address)) {
    ++uncached_;
  } else {
    data_.access(address, bytes, false);
  }
}

void CostObserver::stored(ConsoleAddress address, u32 bytes) {
  if (isUncached(address)) {
    ++uncached_;
  } else {
    data_.access(address, bytes, true);
  }
}

Cost CostObserver::cost(std::uint64_t instructions) {
  data_.flush();
  Cost c;
  c.instructions = instructions;
  c.instructionFills = instruction_.fills();
  c.dataFills = data_.fills();
  c.writeBacks = data_.writeBacks();
  c.uncached = uncached_;
  return c;
}

}  // namespace console_cost
