// Every return from emulated code to the host is held to the calling
// convention: sp, s0-s8 and gp as at the call, and a return to the address
// the call went in with. What breaks it ends the run naming the register, its
// value, what it should be and the code called.
#include <cstdio>
#include <string>

#include "model/cpu/call_check.h"
#include "tests/model/cpu/cpu_fixture.h"

namespace cpu_test {
namespace {

using namespace mips;
using platform::callCode;
using platform::codeAddressOf;
using model::call_check::calleeSavedValue;

std::string hex(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// Where the outer routine keeps its return address for the inner one.
ConsoleAddress keptReturn = 0;
ConsoleAddress inner = 0;
u32 callsInner() { return callCode(inner); }

using CpuDeathTest = CpuTest;

TEST_F(CpuDeathTest, CalleeSavedRegistersSpGpAndTheReturnAddressAreCheckedOnEveryReturnToTheHost) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const u32 outermostSp = callCode(place({jr(ra), move(v0, sp)}));
  const struct {
    const char* name;
    std::vector<u32> words;
    std::string expected;
  } cases[] = {
      {"a clobbered s-register", {addiu(s3, zero, 7), jr(ra), nop},
       "s3 = 0x00000007 where it should be " + hex(calleeSavedValue(0, s3))},
      {"a clobbered s8", {jr(ra), move(fp, zero)}, "s8 = 0x00000000 where it should be " + hex(calleeSavedValue(0, fp))},
      {"a frame not given back", {addiu(sp, sp, -8), jr(ra), nop},
       "sp = " + hex(outermostSp - 8) + " where it should be " + hex(outermostSp)},
      {"a wrong gp", {jr(ra), lui(gp, 0x0880)}, "gp = 0x08800000 where it should be 0x00000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConsoleAddress routine = place(c.words);
    EXPECT_DEATH(callCode(routine), "the call of " + hex(routine) +
                                        " \\(test routine \\+0x00000000\\) came back to the host with " + c.expected +
                                        " \\(as at the call\\)");
  }

  // The inner routine, called back from a host function, returns through the
  // return address the outer one keeps.
  keptReturn = data(4);
  inner = place({lui(t0, high(keptReturn)), ori(t0, t0, low(keptReturn)), lw(ra, 0, t0), jr(ra), nop});
  const ConsoleAddress outer = place({
      addiu(sp, sp, -16), sw(ra, 4, sp),
      lui(t0, high(keptReturn)), ori(t0, t0, low(keptReturn)), sw(ra, 0, t0),
      jal(codeAddressOf<&callsInner>()), nop,
      lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16),
  });
  EXPECT_DEATH(callCode(outer), "the call of " + hex(inner) + " \\(test routine \\+0x00000000\\) came back through ra = " +
                                    hex(model::call_check::returnAddress(0)) +
                                    ", the return address of a call 1 level out, where it should be " +
                                    hex(model::call_check::returnAddress(1)));
}

// keep(where): keeps sp, s0-s8, gp and ra at `where` and answers 0; goOn(where)
// goes on from them as if keep() came back again, answering 1: the shape of
// a load, which goes on in the call that saved.
constexpr Reg kKeptRegisters[] = {sp, s0, s1, s2, s3, s4, s5, s6, s7, fp, gp, ra};
std::vector<u32> keepRoutine() {
  std::vector<u32> words;
  for (u32 i = 0; i < std::size(kKeptRegisters); ++i) words.push_back(sw(kKeptRegisters[i], static_cast<s32>(4 * i), a0));
  words.insert(words.end(), {jr(ra), move(v0, zero)});
  return words;
}
std::vector<u32> goOnRoutine() {
  std::vector<u32> words;
  for (u32 i = 0; i < std::size(kKeptRegisters); ++i) words.push_back(lw(kKeptRegisters[i], static_cast<s32>(4 * i), a0));
  words.insert(words.end(), {jr(ra), addiu(v0, zero, 1)});
  return words;
}
constexpr u32 kKeptStackBytes = 0x1000;
constexpr u32 kFarAway = 0x20000;

TEST_F(CpuTest, CalleeSavedCheckPassesACallThatGoesOnInACallMadeAtTheSamePlace) {
  const ConsoleAddress where = data(4 * std::size(kKeptRegisters));
  const ConsoleAddress stack = data(kKeptStackBytes);
  const ConsoleAddress keep = place(keepRoutine());
  const ConsoleAddress goOn = place(goOnRoutine());
  cpu.setNextStackAt(stack + kKeptStackBytes, kKeptStackBytes, "one thread's stack");
  EXPECT_EQ(callCode(keep, where), 0u);
  cpu.setNextStackAt(stack + kKeptStackBytes, kKeptStackBytes, "one thread's stack");
  EXPECT_EQ(callCode(goOn, where), 1u);
}

TEST_F(CpuDeathTest, CalleeSavedCheckStopsACallThatGoesOnInACallMadeElsewhere) {
  const ConsoleAddress where = data(4 * std::size(kKeptRegisters));
  const ConsoleAddress keep = place(keepRoutine());
  const ConsoleAddress goOn = place(goOnRoutine());
  // The later call runs on another thread's stack, well away.
  const ConsoleAddress stack = data(kKeptStackBytes);
  const ConsoleAddress another = data(kFarAway) + kFarAway;
  cpu.setNextStackAt(stack + kKeptStackBytes, kKeptStackBytes, "one thread's stack");
  EXPECT_EQ(callCode(keep, where), 0u);
  const u32 keptSp = memory.read32(where);
  cpu.setNextStackAt(another, kKeptStackBytes, "another thread's stack");
  EXPECT_DEATH(callCode(goOn, where), "the call of " + hex(goOn) + " .* came back to the host with sp = " + hex(keptSp) +
                                          " where it should be 0x");
}

}  // namespace
}  // namespace cpu_test
