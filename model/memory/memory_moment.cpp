/*
 * Copies two ranges of emulated memory and later looks for the first byte where live memory
 * departs from the copies. A capture has to come before a comparison. Differences inside the power
 * service thread's stack are dropped by address range, those in the hooked call's frames by the
 * text the memory gives for the address.
 */
#include "model/memory/memory_moment.h"

#include <cstring>
#include <string>

#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "platform/memory_map.h"

namespace model {
namespace {

// The ranges a state image holds.
constexpr ConsoleAddress kMain = platform::kMainMemory;
constexpr u32 kMainBytes = platform::kMainMemorySize;
constexpr ConsoleAddress kUpperTop = 0x8bc00000;
constexpr u32 kUpperTopBytes = 0x00400000;
// The hooked call's own frames near the top of its emulated stack.
constexpr u32 kHookedFrameBytes = 0x100;
// Equal blocks are passed over whole.
constexpr u32 kBlock = 0x1000;

// The hex digits after the prefix are the offset into the stack, so this check depends on the
// exact wording describe() returns; if that wording changes, the frames start to count as
// differences.
bool inHookedCallFrame(Console& console, ConsoleAddress address) {
  const std::string what = console.memory().describe(address);
  const std::string prefix = "an emulated stack +0x";
  if (what.rfind(prefix, 0) != 0) return false;
  const u32 offset = static_cast<u32>(std::stoul(what.substr(prefix.size()), nullptr, 16));
  return offset >= Cpu::kEmulatedStackSize - kHookedFrameBytes;
}

}  // namespace

void MemoryMoment::capture(Console& console) {
  const u8* main = console.memory().bytes(kMain, kMainBytes);
  const u8* upper = console.memory().bytes(kUpperTop, kUpperTopBytes);
  main_.assign(main, main + kMainBytes);
  upper_.assign(upper, upper + kUpperTopBytes);
}

ConsoleAddress MemoryMoment::firstDifference(Console& console) const {
  // Without a capture the result is a nonzero address, so a comparison that was never set up
  // cannot pass for a match.
  if (!taken()) return kMain;
  const auto stack = console.scheduler().stackOf(console.power().serviceThread());
  // With no stack both bounds are 0 and the half-open range skips nothing.
  const u32 skipFrom = stack ? stack->base : 0;
  const u32 skipTo = stack ? stack->base + stack->size : 0;
  auto firstIn = [&](ConsoleAddress start, u32 size, const std::vector<u8>& expected) -> ConsoleAddress {
    const u8* now = console.memory().bytes(start, size);
    // Each size must be a multiple of kBlock, because memcmp reads whole blocks; the upper range
    // is 0x400 of them.
    for (u32 block = 0; block < size; block += kBlock) {
      if (std::memcmp(now + block, expected.data() + block, kBlock) == 0) continue;
      for (u32 i = block; i < block + kBlock; ++i) {
        const ConsoleAddress address = start + i;
        if (address >= skipFrom && address < skipTo) continue;
        if (now[i] != expected[i] && !inHookedCallFrame(console, address)) return address;
      }
    }
    return 0;
  };
  const ConsoleAddress inMain = firstIn(kMain, kMainBytes, main_);
  return inMain != 0 ? inMain : firstIn(kUpperTop, kUpperTopBytes, upper_);
}

}  // namespace model
