// The host functions that console code can reach: each has a fixed address in
// the host-code area, a 16-byte stub there (the syscall word naming it, then
// jr ra and two nops), given out in the order of registration while the program
// starts, so the addresses are the same on every run of one binary.
#pragma once
#include <array>

#include "model/cpu/call_check.h"
#include "model/memory/memory_layout.h"
#include "platform/address.h"
#include "platform/host_cpu.h"
#include "platform/types.h"

namespace model::host_code {

struct Entry {
  platform::host::RegisterThunk thunk;        // an ordinary function, or null
  platform::host::RegisterFunction function;  // a function on the registers, or null
  const char* name;
};

// Every stub slot below the return addresses of the calls from the host,
// which take the area's last slots (the sentinel the very last).
inline constexpr u32 kCapacity =
    (layout::kReturnSentinel - layout::kHostCode) / layout::kHostCodeStubBytes + 1 - call_check::kReturnDepths;
static_assert((layout::kReturnSentinel - layout::kHostCode) % layout::kHostCodeStubBytes == 0);
static_assert(layout::kReturnSentinel + layout::kHostCodeStubBytes ==
              layout::kHostCode + layout::kHostCodeSize);
inline constexpr u32 kStubWords = layout::kHostCodeStubBytes / 4;

u32 count();
const Entry& entry(u32 index);
constexpr CodeAddress addressOf(u32 index) {
  return layout::kHostCode + index * layout::kHostCodeStubBytes;
}
// The stub's words: the syscall naming the function, then an ordinary return.
std::array<u32, kStubWords> stubWords(u32 index);

// Offset of an address inside the host-code area, through any segment that
// can execute it (kernel cached, kernel uncached, user); false outside.
bool offsetInArea(ConsoleAddress address, u32& offset);

// Writes a stub registered after the console booted into its memory (cpu.cpp).
void writeLateStub(u32 index);

}  // namespace model::host_code
