// The shape of the engine's host-build SaveTrampoline: a register function
// entered by a jump written over the first two words of a function, which
// keeps the argument and return address, calls other code (emulated, nested),
// replays the two replaced instructions on the registers and goes on in the
// function's own machine code.
#include "platform/host_cpu.h"
#include "tests/model/cpu/cpu_fixture.h"

namespace cpu_test {
namespace {

using namespace mips;
using platform::callCode;
using platform::host::CpuRegisters;

// The hooked function: returns the first word of its argument + 7.
const std::vector<u32> kHooked = {
    addiu(sp, sp, -16), sw(ra, 4, sp),  // replaced by the jump
    lw(t0, 0, a0), addiu(v0, t0, 7),    // the continuation
    lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16),
};
constexpr u32 kContinuationOffset = 8;

struct TrampolineRun {
  ConsoleAddress hooked = 0;
  ConsoleAddress nested = 0;     // emulated routine the trampoline calls
  ConsoleAddress nestedSp = 0;   // where that routine leaves its sp
  u32 savedArgument = 0;
  u32 savedReturn = 0;
  u32 entrySp = 0;
  u32 nestedResult = 0;
  int entries = 0;
} run;

void saveTrampoline(CpuRegisters& registers) {
  ++run.entries;
  // Kept as the engine keeps them in the snapshot area.
  run.savedArgument = registers.gpr[platform::host::kA0];
  run.savedReturn = registers.gpr[platform::host::kRa];
  run.entrySp = registers.gpr[platform::host::kSp];
  run.nestedResult = callCode(run.nested, 30u, 12u, run.nestedSp);
  // The two replaced instructions, then on into the function.
  registers.gpr[platform::host::kA0] = run.savedArgument;
  registers.gpr[platform::host::kRa] = run.savedReturn;
  registers.gpr[platform::host::kSp] -= 16;
  model::Console::current().memory().write32(registers.gpr[platform::host::kSp] + 4,
                                             registers.gpr[platform::host::kRa]);
  registers.pc = run.hooked + kContinuationOffset;
}

TEST_F(CpuTest, ARegisterFunctionReplaysTheReplacedWordsAndGoesOnInEmulatedCode) {
  run = {};
  run.hooked = place(kHooked);
  run.nestedSp = data(4);
  // nested(a, b, where): stores its sp at where, returns a + b; uses a frame.
  run.nested = place({
      addiu(sp, sp, -8), sw(a0, 0, sp), sw(sp, 0, a2), lw(t0, 0, sp),
      addu(v0, t0, a1), jr(ra), addiu(sp, sp, 8),
  });
  const CodeAddress trampoline =
      platform::host::codeAddressOfRegisterFunction<&saveTrampoline>();
  write(run.hooked, {j(trampoline), nop});

  // The caller keeps values in s0/s1 and its frame across the hooked call,
  // and reports its sp after it.
  const ConsoleAddress record = data(0x58);
  memory.write32(record, 100);
  const ConsoleAddress spAfter = data(4);
  const ConsoleAddress caller = place({
      addiu(sp, sp, -24), sw(ra, 20, sp), sw(s0, 16, sp), sw(s1, 12, sp),
      move(s0, a1), addiu(s1, zero, 1000),
      jal(run.hooked), nop,
      sw(sp, 0, s0), addu(v0, v0, s1),
      lw(s1, 12, sp), lw(s0, 16, sp), lw(ra, 20, sp), jr(ra), addiu(sp, sp, 24),
  });
  constexpr u32 kJalOffset = 6 * 4;

  EXPECT_EQ(callCode(caller, record, spAfter), 100u + 7u + 1000u);
  EXPECT_EQ(run.entries, 1);
  EXPECT_EQ(run.savedArgument, record);
  EXPECT_EQ(run.savedReturn, caller + kJalOffset + 8);
  EXPECT_EQ(run.nestedResult, 42u);
  // The nested call ran below the hooked function's entry sp; the replayed
  // store put the return address in the new frame; the frame went away.
  EXPECT_LT(memory.read32(run.nestedSp), run.entrySp - 16);
  EXPECT_EQ(memory.read32(run.entrySp - 16 + 4), caller + kJalOffset + 8);
  EXPECT_EQ(memory.read32(spAfter), run.entrySp);

  // Called straight from the host, the function returns to the sentinel.
  memory.write32(record, 5);
  EXPECT_EQ(callCode(run.hooked, record), 12u);
  EXPECT_EQ(run.entries, 2);
}

}  // namespace
}  // namespace cpu_test
