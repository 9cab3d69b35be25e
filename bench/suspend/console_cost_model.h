// What an emulated run would cost on the console's CPU, in seconds: every
// instruction one clock, plus the clocks of the misses of its instruction and
// data caches, simulated line by line from the memory traffic the emulator
// reports. The emulator itself has no caches (memory is always coherent), so
// this is an estimate from stated numbers, not a measurement.
#pragma once
#include <cstdint>
#include <vector>

#include "model/cpu/cpu.h"

namespace console_cost {

// The console's CPU clock at full speed, which games and the suspend run at.
inline constexpr double kClockHz = 333e6;
// Both caches: 16 KiB, 2 ways of 64-byte lines (what the restore's cache walks
// read from Config: 0x800 << 2 bytes of index per way for the data cache).
inline constexpr std::uint32_t kCacheBytes = 16 * 1024;
inline constexpr std::uint32_t kCacheWays = 2;
inline constexpr std::uint32_t kLineBytes = 64;
// A line fill from main memory, in CPU clocks. Assumed: the memory bus at half
// the CPU clock moving 8 bytes a bus clock (32-bit DDR), so a 64-byte line
// takes 16 CPU clocks to transfer, after about 16 bus clocks (32 CPU clocks)
// of row activation, CAS latency and bus arbitration.
inline constexpr std::uint64_t kLineFillClocks = 48;
// Writing a dirty line back: the same transfer with the write's shorter
// turnaround, assumed half the read latency.
inline constexpr std::uint64_t kWriteBackClocks = 32;
// A load or store through an uncached view (0x4..., 0xa...): one bus round
// trip for a single word, assumed from the same bus numbers.
inline constexpr std::uint64_t kUncachedAccessClocks = 18;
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
  std::uint64_t clocks() const;
  double seconds() const { return static_cast<double>(clocks()) / kClockHz; }
};

// Observes one run of the emulated CPU; `cost` closes it (the caches are
// flushed: what a routine leaves dirty is written back after it).
class CostObserver : public model::Cpu::MemoryObserver {
 public:
  void fetched(ConsoleAddress address, u32 bytes) override;
  void loaded(ConsoleAddress address, u32 bytes) override;
  void stored(ConsoleAddress address, u32 bytes) override;
  Cost cost(std::uint64_t instructions);

 private:
  Cache instruction_;
  Cache data_;
  std::uint64_t uncached_ = 0;
};

}  // namespace console_cost
