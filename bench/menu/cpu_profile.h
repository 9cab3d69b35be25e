// What the emulated CPU did over a stretch of time: instructions (the CPU's
// exact count), loads and stores, calls the host served, and the blocks run,
// which a module's ELF symbols turn into instructions per function.
#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/cpu/cpu.h"
#include "platform/types.h"

namespace menu_bench {

class CpuProfile : public model::Cpu::MemoryObserver {
 public:
  void fetched(ConsoleAddress address, u32 bytes) override;
  void loaded(ConsoleAddress, u32) override { ++loads; }
  void stored(ConsoleAddress, u32) override { ++stores; }
  void clear();

  u64 loads = 0;
  u64 stores = 0;
  // Block start -> its length in bytes and how often it ran.
  struct Block {
    u32 bytes = 0;
    u64 runs = 0;
  };
  std::unordered_map<ConsoleAddress, Block> blocks;
  std::unordered_map<ConsoleAddress, u64> hostCalls;  // by stub address
};

// The functions of a module placed at `textBase`, from its ELF file linked at 0.
class Symbols {
 public:
  void add(const std::string& elfPath, ConsoleAddress textBase, const std::string& module);
  // "module:function" for an address, or "" when no function holds it.
  std::string functionAt(ConsoleAddress address) const;

 private:
  struct Function {
    ConsoleAddress start, end;
    std::string name;
  };
  std::vector<Function> functions_;  // sorted by start
};

// Instructions per function, the most first.
std::vector<std::pair<std::string, u64>> instructionsByFunction(const CpuProfile& profile, const Symbols& symbols);

}  // namespace menu_bench
