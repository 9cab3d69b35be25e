// What an emulated run would cost on the console's CPU, in seconds: every
// instruction one clock, plus the clocks the pipeline waits (a loaded value
// used by the very next instruction, the result of a multiply or divide asked
// for too early) and the clocks of the misses of its instruction and data
// caches, simulated line by line from the memory traffic the emulator reports.
// The scratchpad is on-chip memory outside both caches: its accesses cost
// nothing beyond their instruction. The emulator itself has no caches and no
// pipeline (memory is always coherent, every instruction takes one step), so
// this is an estimate from the numbers below, not a measurement; each says
// where it comes from.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/cpu/cpu.h"
#include "model/memory/memory.h"

namespace console_cost {

// The console's CPU clock at full speed, which games and the suspend run at.
inline constexpr double kClockHz = 333e6;
// Both caches: 16 KiB, 2 ways of 64-byte lines (what the restore's cache walks
// read from Config: 0x800 << 2 bytes of index per way for the data cache).
inline constexpr std::uint32_t kCacheBytes = 16 * 1024;
inline constexpr std::uint32_t kCacheWays = 2;
inline constexpr std::uint32_t kLineBytes = 64;
// A line fill from main memory, in CPU clocks: the hardware documentation's
// figure of about 70 clocks, as an outside review of these routines quotes it.
inline constexpr std::uint64_t kLineFillClocks = 70;
// Writing a dirty line back: the same 64 bytes over the same bus the other
// way, so the same figure (no separate one is documented).
inline constexpr std::uint64_t kWriteBackClocks = 70;
// A load or store through an uncached view (0x4..., 0xa...): one bus round
// trip for a single word, assumed to be the line fill's latency without its
// 8-beat transfer (70 - 8 bus clocks of 2 CPU clocks).
inline constexpr std::uint64_t kUncachedAccessClocks = 54;
// The scratchpad: 16 KiB at 0x00010000, accessed in the pipeline's own
// memory stage (the console's "fast memory"), never through a cache.
inline constexpr std::uint32_t kScratchpadStart = 0x00010000;
inline constexpr std::uint32_t kScratchpadBytes = 0x4000;
// Pipeline waits. Assumed, as no timing of the console's own CPU is at hand:
// a MIPS II core of five stages interlocks a load whose value the next
// instruction uses for one clock (MIPS II dropped the load delay slot for
// that interlock); lwl and lwr of the same register merge without waiting,
// as the pair is made to. The multiplier of a core of this class gives a
// 32x32 product after 5 clocks and the divider a quotient after 36 (one bit a
// clock and setup); mfhi or mflo waits for whatever is left.
inline constexpr std::uint64_t kLoadUseStallClocks = 1;
inline constexpr std::uint64_t kMultiplyClocks = 5;
inline constexpr std::uint64_t kDivideClocks = 36;
// The file's write and read on a memory stick (Pro Duo in the console's
// 4-bit parallel mode), assumed sustained rates of large sequential transfers.
inline constexpr double kStickWriteBytesPerSecond = 2.0e6;
inline constexpr double kStickReadBytesPerSecond = 4.0e6;

// One cache: set-associative, LRU, write-back and write-allocate.
class Cache {
 public:
  Cache();
  // Touches every line of [address, address + bytes); counts fills and the
  // dirty lines they evict.
  void access(std::uint32_t address, std::uint32_t bytes, bool write);
  // Writes every dirty line back (as the flush after each routine does).
  void flush();
  std::uint64_t fills() const { return fills_; }
  std::uint64_t writeBacks() const { return writeBacks_; }

 private:
  struct Way {
    std::uint32_t tag = 0;
    bool valid = false;
    bool dirty = false;
    std::uint64_t used = 0;
  };
  void touchLine(std::uint32_t line, bool write);

  std::vector<Way> ways_;  // kCacheWays per set
  std::uint64_t clock_ = 0;
  std::uint64_t fills_ = 0;
  std::uint64_t writeBacks_ = 0;
};

struct Cost {
  std::uint64_t instructions = 0;
  std::uint64_t instructionFills = 0;
  std::uint64_t dataFills = 0;
  std::uint64_t writeBacks = 0;
  std::uint64_t uncached = 0;
  std::uint64_t scratchpad = 0;  // accesses, free beyond their instruction
  std::uint64_t loadUseStalls = 0;
  std::uint64_t multiplyDivideStalls = 0;
  std::uint64_t clocks() const;
  double seconds() const { return static_cast<double>(clocks()) / kClockHz; }
};

// Observes one run of the emulated CPU; `cost` closes it (the caches are
// flushed: what a routine leaves dirty is written back after it). The code's
// words are read from `memory` once per straight run of code.
class CostObserver : public model::Cpu::MemoryObserver {
 public:
  explicit CostObserver(model::Memory& memory) : memory_(memory) {}
  void fetched(ConsoleAddress address, u32 bytes) override;
  void loaded(ConsoleAddress address, u32 bytes) override;
  void stored(ConsoleAddress address, u32 bytes) override;
  Cost cost(std::uint64_t instructions);

 private:
  // What a straight run of code waits for on its own, and what it hands on to
  // the next: its load-use waits inside it, the registers its first
  // instruction reads, the register its last instruction loads (0: none), and
  // its multiplies, divides and reads of their results by position.
  struct Run {
    std::uint32_t instructions = 0;
    std::uint32_t loadUseStalls = 0;
    std::uint32_t firstReads = 0;
    std::uint32_t lastLoads = 0;
    struct Event {
      std::uint32_t position;
      std::uint32_t kind;  // 0: result read, else the result's latency
    };
    std::vector<Event> events;
  };
  const Run& runAt(ConsoleAddress address, u32 bytes);
  void access(ConsoleAddress address, u32 bytes, bool write);

  model::Memory& memory_;
  std::unordered_map<std::uint64_t, Run> runs_;
  Cache instruction_;
  Cache data_;
  std::uint64_t uncached_ = 0;
  std::uint64_t scratchpad_ = 0;
  std::uint64_t loadUseStalls_ = 0;
  std::uint64_t multiplyDivideStalls_ = 0;
  // Instructions run so far, and when the multiplier's result is ready.
  std::uint64_t position_ = 0;
  std::uint64_t resultReadyAt_ = 0;
  std::uint32_t previousLoads_ = 0;
};

}  // namespace console_cost
