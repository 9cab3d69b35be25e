#include "model/cpu/cpu_host_code.h"

#include <string>
#include <vector>

#include "model/fail.h"
#include "platform/address.h"
#include "platform/mips.h"

namespace model::host_code {
namespace {

// Filled during static initialisation, before any console exists: a
// function-local static is constructed on first use, whatever the order in
// which the translation units initialise.
std::vector<Entry>& registry() {
  static std::vector<Entry> entries;
  return entries;
}

CodeAddress add(const Entry& added) {
  std::vector<Entry>& entries = registry();
  for (u32 i = 0; i < entries.size(); ++i) {
    if (entries[i].thunk == added.thunk && entries[i].function == added.function) {
      return addressOf(i);
    }
  }
  if (entries.size() >= kCapacity) {
    fail("the host-code area is full: no stub left for " + std::string(added.name) + " (" +
         std::to_string(kCapacity) + " functions registered)");
  }
  entries.push_back(added);
  const u32 index = static_cast<u32>(entries.size() - 1);
  writeLateStub(index);
  return addressOf(index);
}

}  // namespace

u32 count() { return static_cast<u32>(registry().size()); }

const Entry& entry(u32 index) { return registry().at(index); }

std::array<u32, kStubWords> stubWords(u32 index) {
  return {platform::mips::syscallWord(index), platform::mips::kJumpRegisterRa,
          platform::mips::kNop, platform::mips::kNop};
}

bool offsetInArea(ConsoleAddress address, u32& offset) {
  const u32 segment = address >> 29;
  // User (0x0...), kernel cached (0x8...) and kernel uncached (0xA...) views;
  // the uncached user view (0x4...) does not execute on the model's CPU.
  if (segment != 0 && segment != 4 && segment != 5) return false;
  const u32 physical = address & platform::kPhysicalMask;
  const u32 start = layout::kHostCode & platform::kPhysicalMask;
  if (physical < start || physical - start >= layout::kHostCodeSize) return false;
  offset = physical - start;
  return true;
}

}  // namespace model::host_code

namespace platform::host {

CodeAddress registerHostFunction(RegisterThunk thunk, const char* name) {
  if (thunk == nullptr) model::fail(std::string("null host function registered as ") + name);
  return model::host_code::add({thunk, nullptr, name});
}

CodeAddress registerRegisterFunction(RegisterFunction function, const char* name) {
  if (function == nullptr) model::fail(std::string("null register function registered as ") + name);
  return model::host_code::add({nullptr, function, name});
}

}  // namespace platform::host
