// Anything but a return to the sentinel ends the run, and the message names
// the pc, the address and the exception.
#include <cstdio>
#include <string>

#include "model/memory/memory_layout.h"
#include "platform/host_cpu.h"
#include "platform/memory_map.h"
#include "tests/model/cpu/cpu_fixture.h"

namespace cpu_test {
namespace {

using namespace mips;
using platform::callCode;
using platform::codeAddressOf;

// Runs short hand-assembled routines and misused host calls that must each end the process, and
// matches the death message against a pattern. A routine is placed in the model's memory first,
// because the pattern often needs its address: the start plus the byte offset of the instruction
// at fault. EXPECT_DEATH makes the call in a child process, so the test's own console survives for
// the next case. What a test writes outside the macro stays in force for its later checks.
std::string hex(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

using CpuDeathTest = CpuTest;

TEST_F(CpuDeathTest, FaultsOfEmulatedCodeNameThePcAndTheAddress) {
  constexpr u32 kUnmapped = 0x12340000;
  constexpr u32 kUnmappedCode = 0x10000000;
  const struct {
    const char* name;
    std::vector<u32> words;
    // Counted in bytes, four per instruction: in the unmapped read, lw is the third word, so 8.
    // For a fault in a delay slot it is the slot's own offset, not the jump's. It is unused where
    // the expected text does not end in "pc ".
    u32 faultOffset;  // of the instruction the message names
    std::string expected;
  } cases[] = {
      {"unmapped read", {addiu(v0, zero, 1), lui(t0, high(kUnmapped)), lw(v0, 0, t0), jr(ra), nop}, 8,
       "read of unmapped address " + hex(kUnmapped) + " at pc "},
      {"unmapped write", {lui(t0, high(kUnmapped)), sw(v0, 8, t0), jr(ra), nop}, 4,
       "write of unmapped address " + hex(kUnmapped + 8) + " at pc "},
      {"reserved instruction", {addiu(v0, zero, 1), addiu(v0, zero, 2), 0xfc000000, jr(ra), nop}, 8,
       "exception 20 \\(reserved instruction\\) at pc "},
      {"floating-point instruction", {addiu(v0, zero, 1), 0x46000000 /* add.s */, jr(ra), nop}, 4,
       "exception 19 \\(coprocessor unusable"},
      {"trap", {teq(zero, zero), jr(ra), nop}, 0, "exception 22 \\(trap\\) at pc "},
      {"reserved instruction in a delay slot", {jr(ra), 0xfc000000}, 4,
       "exception 20 \\(reserved instruction\\) at pc "},
      {"syscall outside the stubs", {addiu(v0, zero, 1), mips::syscall(3), jr(ra), nop}, 4,
       "exception 17 \\(syscall outside the host-code stubs\\) at pc "},
      {"jump to unmapped code", {lui(t0, high(kUnmappedCode)), jr(t0), addiu(v0, zero, 1)}, 8,
       "jump to unmapped address " + hex(kUnmappedCode) + ", the last instruction run at pc "},
      {"write to a hardware register", {lui(t0, high(platform::kMemoryCardRegister)),
                                        sw(zero, static_cast<s32>(low(platform::kMemoryCardRegister)), t0),
                                        jr(ra), nop},
       4, "write to hardware register " + hex(platform::kMemoryCardRegister)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConsoleAddress routine = place(c.words);
    // The routine's address is known only now, so a text ending in "pc " gets it appended here;
    // the others are matched as they stand. They are regular expressions, hence the escaped
    // parentheses above.
    const std::string pattern =
        c.expected + (c.expected.ends_with("pc ") ? hex(routine + c.faultOffset) : "");
    EXPECT_DEATH(callCode(routine), pattern);
  }
}

TEST_F(CpuDeathTest, StopsOutsideTheSentinelAndMisusesEndTheRun) {
  const CodeAddress intoStub = model::layout::kHostCode + 4;
  const ConsoleAddress jumpIntoStub = place({lui(t0, high(intoStub)), ori(t0, t0, low(intoStub)),
                                             jr(t0), nop});
  EXPECT_DEATH(callCode(jumpIntoStub),
               "jump into the host-code area at " + hex(intoStub) + ", which is no host function's entry");

  // The jump encodes its own address, so the two words are reserved first and written afterwards;
  // place would return the address too late.
  const ConsoleAddress loop = data(8);
  write(loop, {j(loop), nop});
  EXPECT_DEATH(callCode(loop), "written jumps lead round in a loop");

  const ConsoleAddress add = place({jr(ra), addu(v0, a0, a1)});
  // One more than the limit; the routine is an ordinary addition, so only the count can end the
  // run.
  const u32 arguments[9] = {};
  EXPECT_DEATH(platform::host::callCodeAddress(add, arguments, 9), "at most eight");

  const ConsoleAddress uncachedUser = (add & platform::kPhysicalMask) | platform::kUserUncachedBit;
  EXPECT_DEATH(callCode(uncachedUser), "code does not run from the uncached user view");
}

u32 identity(u32 value) { return value; }
void staysPut(platform::host::CpuRegisters&) {}
ConsoleAddress reentered = 0;

TEST_F(CpuDeathTest, MisusedHostFunctionsEndTheRun) {
  const CodeAddress stub = codeAddressOf<&identity>();
  // Zeroes the first word of the stub, where the next call enters.
  memory.write32(stub, 0);
  EXPECT_DEATH(callCode(stub, 1u), "the stub of host function .*identity at " + hex(stub) + " was overwritten");

  EXPECT_DEATH(callCode(platform::host::codeAddressOfRegisterFunction<&staysPut>()),
               "register function .*staysPut left pc at its own entry");

  // A cache hook runs inside the emulator and must not call code.
  reentered = place({jr(ra), nop});
  cpu.setCacheHook([](u32, ConsoleAddress) { callCode(reentered); });
  const ConsoleAddress flush = place({cache(0x1a, 0, a0), jr(ra), nop});
  EXPECT_DEATH(callCode(flush), "code was called from inside the emulator");
}

TEST_F(CpuDeathTest, AWatchedMoveInADelaySlotEndsTheRun) {
  cpu.setConfigRegister(0x480);
  // The slot of jr(ra) is the second word, so the message must name routine + 4, the move itself
  // and not the jump.
  const ConsoleAddress routine = place({jr(ra), mfc0(v0, kConfig)});
  EXPECT_DEATH(callCode(routine), "watched move from coprocessor 0 in a branch delay slot.* at pc " +
                                      hex(routine + 4));
}

}  // namespace
}  // namespace cpu_test
