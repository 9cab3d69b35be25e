/*
 * Estimates clocks by replaying the stream of fetches, loads and stores that the emulator reports.
 * A fetch goes through the instruction cache and is then matched with a decoded summary of its
 * straight run of code, which supplies the pipeline waits. Loads and stores are sorted into
 * scratchpad, uncached and data cache traffic. Counters and the multiplier's state carry over from
 * one callback to the next, so the callbacks must arrive in execution order, and the final cost
 * call turns the totals into a result.
 */
#include "bench/suspend/console_cost_model.h"

#include <cstring>

namespace console_cost {
namespace {

// 16384 / 64 / 2 gives 128 sets; the assertion below rejects sizes that do not divide evenly.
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

bool isScratchpad(std::uint32_t address) {
  const std::uint32_t physical = address & kPhysicalMask;
  // The start is compared first because the unsigned subtraction would wrap for lower addresses.
  return physical >= kScratchpadStart && physical - kScratchpadStart < kScratchpadBytes;
}

// MIPS II encodings, as far as the waits need them.
constexpr std::uint32_t kSpecial = 0;
constexpr std::uint32_t kFunctMfhi = 0x10;
constexpr std::uint32_t kFunctMflo = 0x12;
constexpr std::uint32_t kFunctMult = 0x18;
constexpr std::uint32_t kFunctDivu = 0x1b;
constexpr std::uint32_t kOpLwl = 0x22;
constexpr std::uint32_t kOpLwr = 0x26;

std::uint32_t opOf(std::uint32_t word) { return word >> 26; }
std::uint32_t rsOf(std::uint32_t word) { return (word >> 21) & 31; }
std::uint32_t rtOf(std::uint32_t word) { return (word >> 16) & 31; }
// Register 0 is hardwired to zero on MIPS, so it gets an empty mask and can never cause a wait.
std::uint32_t bit(std::uint32_t reg) { return reg == 0 ? 0 : 1u << reg; }

// The register a load writes, or 0 for any other instruction.
std::uint32_t loadedRegister(std::uint32_t word) {
  const std::uint32_t op = opOf(word);
  return op >= 0x20 && op <= 0x26 ? rtOf(word) : 0;
}

// The general registers an instruction reads (a little more than exact for a
// few rare forms, which only ever adds a wait that may not be there).
std::uint32_t registersRead(std::uint32_t word) {
  const std::uint32_t op = opOf(word);
  const std::uint32_t rs = bit(rsOf(word));
  const std::uint32_t rt = bit(rtOf(word));
  if (op == kSpecial) {
    const std::uint32_t funct = word & 63;
    if (funct == 0 || funct == 2 || funct == 3) return rt;  // shifts by an amount
    if (funct == kFunctMfhi || funct == kFunctMflo) return 0;
    return rs | rt;
  }
  if (op == 2 || op == 3) return 0;                 // j, jal
  if (op == 0x0f) return 0;                         // lui
  if (op == 4 || op == 5 || (op >= 0x14 && op <= 0x17)) return rs | rt;  // beq, bne and likely forms
  if (op >= 0x28 && op <= 0x2e) return rs | rt;     // stores
  if (op == kOpLwl || op == kOpLwr) return rs | rt;  // they merge into rt
  if (op == 0x10) return rt;                        // mtc0 (mfc0 reads nothing, close enough)
  return rs;                                        // immediates, loads, regimm, blez/bgtz, cache
}

}  // namespace

// Ways start out invalid, so the first touch of a line counts as a fill.
Cache::Cache() : ways_(kSets * kCacheWays) {}

void Cache::touchLine(std::uint32_t line, bool write) {
  // Advancing before use gives each touch its own stamp, so the smaller stamp is the older way.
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
    // An invalid way is preferred, so nothing valid is evicted while the set has room; otherwise
    // the least recently used way goes.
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

// Lines stay valid but become clean, so later accesses can still hit and a second flush adds
// nothing.
void Cache::flush() {
  for (Way& way : ways_) {
    if (way.valid && way.dirty) {
      ++writeBacks_;
      way.dirty = false;
    }
  }
}

std::uint64_t Cost::clocks() const {
  // The multiply and divide stalls are already in clocks, while the other terms are counts to be
  // weighted.
  return instructions + (instructionFills + dataFills) * kLineFillClocks + writeBacks * kWriteBackClocks +
         uncached * kUncachedAccessClocks + loadUseStalls * kLoadUseStallClocks + multiplyDivideStalls;
}

const CostObserver::Run& CostObserver::runAt(ConsoleAddress address, u32 bytes) {
  // The length is part of the key because runs of different lengths can start at the same address.
  // A summary is never refreshed, so code already seen must stay unchanged while observed.
  const std::uint64_t key = std::uint64_t{address} << 32 | bytes;
  auto found = runs_.find(key);
  if (found != runs_.end()) return found->second;
  Run run;
  run.instructions = bytes / 4;
  const u8* code = memory_.bytes(address, bytes);
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i < run.instructions; ++i) {
    std::uint32_t word;
    std::memcpy(&word, code + 4 * i, 4);
    const std::uint32_t reads = registersRead(word);
    if (i == 0) run.firstReads = reads;
    if (i > 0) {
      const std::uint32_t loaded = loadedRegister(previous);
      // registersRead reports rt for lwl and lwr, so without this exception the second half of a
      // pair would be charged a wait.
      const bool mergingPair = (opOf(previous) == kOpLwl || opOf(previous) == kOpLwr) &&
                               (opOf(word) == kOpLwl || opOf(word) == kOpLwr) && rtOf(previous) == rtOf(word);
      if (loaded != 0 && (reads & bit(loaded)) != 0 && !mergingPair) ++run.loadUseStalls;
    }
    if (opOf(word) == kSpecial) {
      const std::uint32_t funct = word & 63;
      // The range covers mult, multu, div and divu; the last two start at kFunctMult + 2.
      // Latencies must be nonzero, as kind 0 marks a result read.
      if (funct >= kFunctMult && funct <= kFunctDivu) {
        run.events.push_back({i, funct >= kFunctMult + 2 ? static_cast<std::uint32_t>(kDivideClocks)
                                                         : static_cast<std::uint32_t>(kMultiplyClocks)});
      } else if (funct == kFunctMfhi || funct == kFunctMflo) {
        run.events.push_back({i, 0});
      }
    }
    previous = word;
  }
  run.lastLoads = run.instructions == 0 ? 0 : loadedRegister(previous);
  // References to unordered_map elements survive rehashing, so the caller's reference stays good
  // as more runs are added.
  return runs_.emplace(key, std::move(run)).first->second;
}

void CostObserver::fetched(ConsoleAddress address, u32 bytes) {
  instruction_.access(address, bytes, false);
  const Run& run = runAt(address, bytes);
  loadUseStalls_ += run.loadUseStalls;
  // A wait across the boundary of two runs depends on which run came before, so it cannot be part
  // of the stored summary.
  if (previousLoads_ != 0 && (run.firstReads & bit(previousLoads_)) != 0) ++loadUseStalls_;
  previousLoads_ = run.lastLoads;
  for (const Run::Event& event : run.events) {
    const std::uint64_t at = position_ + event.position;
    // A divide at position 10 is ready at 46, so an mflo at 12 adds 34 stalls. Readiness then
    // drops to 12, so an mfhi right after it does not pay for the same wait again.
    if (event.kind != 0) {
      resultReadyAt_ = at + event.kind;
    } else if (resultReadyAt_ > at) {
      multiplyDivideStalls_ += resultReadyAt_ - at;
      resultReadyAt_ = at;
    }
  }
  // Only instructions advance the position; stall and cache clocks do not shorten a pending
  // multiply or divide wait.
  position_ += run.instructions;
}

void CostObserver::access(ConsoleAddress address, u32 bytes, bool write) {
  // Tested before the uncached check because the mask also maps uncached views such as 0x40010000
  // onto the scratchpad.
  if (isScratchpad(address)) {
    ++scratchpad_;
  } else if (isUncached(address)) {
    ++uncached_;
  } else {
    data_.access(address, bytes, write);
  }
}

void CostObserver::loaded(ConsoleAddress address, u32 bytes) { access(address, bytes, false); }

void CostObserver::stored(ConsoleAddress address, u32 bytes) { access(address, bytes, true); }

Cost CostObserver::cost(std::uint64_t instructions) {
  // Must precede reading writeBacks, or lines still dirty at the end would go uncounted. The
  // counters are not reset, so use one observer per measured run.
  data_.flush();
  Cost c;
  c.instructions = instructions;
  c.instructionFills = instruction_.fills();
  c.dataFills = data_.fills();
  c.writeBacks = data_.writeBacks();
  c.uncached = uncached_;
  c.scratchpad = scratchpad_;
  c.loadUseStalls = loadUseStalls_;
  c.multiplyDivideStalls = multiplyDivideStalls_;
  return c;
}

}  // namespace console_cost
