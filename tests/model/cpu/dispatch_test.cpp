// How a console code address is followed: written jumps, host functions and
// emulated code calling one another in every direction.
#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "model/cpu/cpu_host_code.h"
#include "model/memory/memory_layout.h"
#include "platform/host_cpu.h"
#include "tests/model/cpu/cpu_fixture.h"

namespace cpu_test {
namespace {

using namespace mips;
using platform::codeAddressOf;
using platform::callCode;

u32 controllerReads = 0;
u32 readController(u32 record, u32 count) {
  ++controllerReads;
  return record + count;
}

// Each argument in its own decimal digit: a swapped or lost register shows.
u32 sixDigits(u32 a, u32 b, u32 c, u32 d, u32 e, u32 f) {
  return a + 10 * b + 100 * c + 1000 * d + 10000 * e + 100000 * f;
}

u32 eightDigits(u32 a, u32 b, u32 c, u32 d, u32 e, u32 f, u32 g, u32 h) {
  return sixDigits(a, b, c, d, e, f) + 1000000 * g + 10000000 * h;
}

u32 twice(u32 value) { return 2 * value; }

// Set by the test: the emulated routine that callsBack() calls.
ConsoleAddress callBackTarget = 0;
u32 callsBack(u32 value) { return callCode(callBackTarget, value) + 1000; }

TEST_F(CpuTest, HostFunctionsHaveStubsInTheHostCodeArea) {
  const CodeAddress first = codeAddressOf<&readController>();
  const CodeAddress second = codeAddressOf<&twice>();
  EXPECT_NE(first, second);
  for (CodeAddress code : {first, second}) {
    EXPECT_TRUE(model::Cpu::isHostCode(code));
    EXPECT_EQ((code - model::layout::kHostCode) % model::layout::kHostCodeStubBytes, 0u);
    const u32 index = (code - model::layout::kHostCode) / model::layout::kHostCodeStubBytes;
    EXPECT_EQ(memory.read32(code), platform::mips::syscallWord(index));
    EXPECT_EQ(memory.read32(code + 4), platform::mips::kJumpRegisterRa);
    EXPECT_EQ(memory.read32(code + 8), platform::mips::kNop);
  }
  EXPECT_THAT(model::Cpu::hostFunctionName(second), ::testing::EndsWith("::twice"));
  EXPECT_EQ(model::Cpu::hostFunctionName(second + 4), "");
  EXPECT_FALSE(model::Cpu::isHostCode(model::layout::kHostCode - 4));
}

TEST_F(CpuTest, RegisteringTheSameFunctionAgainGivesItsAddress) {
  const CodeAddress code = codeAddressOf<&twice>();
  EXPECT_EQ(platform::host::registerHostFunction(&platform::host::HostFunction<&twice>::thunk, "again"),
            code);
}

TEST_F(CpuTest, ACallOfAHostFunctionCallsIt) {
  EXPECT_EQ(callCode(codeAddressOf<&twice>(), 21u), 42u);
  EXPECT_EQ(callCode(codeAddressOf<&eightDigits>(), 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u), 87654321u);
}

// The impose driver's controller read reaches the menu's hook through the
// engine's patched stub: two written jumps, then a host function.
TEST_F(CpuTest, WrittenJumpsLeadToTheirTargetFromHostAndEmulatedCode) {
  const ConsoleAddress hook = place({j(codeAddressOf<&readController>()), nop});
  const ConsoleAddress stub = place({j(hook), nop});
  controllerReads = 0;
  EXPECT_EQ(callCode(stub, 0x1000u, 3u), 0x1003u);

  // The same chain reached by a call from machine code.
  const ConsoleAddress caller = place({
      addiu(sp, sp, -16), sw(ra, 4, sp),
      jal(stub), nop,
      addiu(v0, v0, 1),
      lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16),
  });
  EXPECT_EQ(callCode(caller, 0x2000u, 5u), 0x2006u);
  EXPECT_EQ(controllerReads, 2u);
}

TEST_F(CpuTest, AJumpWithAnInstructionInItsDelaySlotRunsOnTheEmulatedCpu) {
  const ConsoleAddress target = place({jr(ra), addiu(v0, v0, 5)});
  const ConsoleAddress site = place({j(target), addiu(v0, a0, 10)});
  EXPECT_EQ(callCode(site, 1u), 16u);
}

TEST_F(CpuTest, EmulatedCodeCallsAHostFunctionWithSixArguments) {
  const ConsoleAddress caller = place({
      addiu(sp, sp, -16), sw(ra, 4, sp),
      addiu(a0, zero, 1), addiu(a1, zero, 2), addiu(a2, zero, 3), addiu(a3, zero, 4),
      addiu(t0, zero, 5), addiu(t1, zero, 6),
      jal(codeAddressOf<&sixDigits>()), nop,
      addiu(v0, v0, 7000),
      lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16),
  });
  EXPECT_EQ(callCode(caller), 654321u + 7000u);
}

TEST_F(CpuTest, AHostFunctionCalledFromEmulatedCodeCallsEmulatedCodeAgain) {
  const ConsoleAddress stackPointers = data(8);
  // inner(x): records its sp, returns twice(x) + 1 through a host function.
  callBackTarget = place({
      addiu(sp, sp, -16), sw(ra, 4, sp),
      lui(t0, high(stackPointers)), ori(t0, t0, low(stackPointers)), sw(sp, 4, t0),
      jal(codeAddressOf<&twice>()), nop,
      addiu(v0, v0, 1),
      lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16),
  });
  // outer(x): keeps x + 5 in s0 across the host call, records its sp.
  const ConsoleAddress outer = place({
      addiu(sp, sp, -16), sw(ra, 4, sp), sw(s0, 8, sp),
      addiu(s0, a0, 5),
      lui(t0, high(stackPointers)), ori(t0, t0, low(stackPointers)), sw(sp, 0, t0),
      jal(codeAddressOf<&callsBack>()), nop,
      addu(v0, v0, s0),
      lw(s0, 8, sp), lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16),
  });
  // (2x + 1) + 1000 + (x + 5)
  EXPECT_EQ(callCode(outer, 10u), 21u + 1000u + 15u);
  const u32 outerSp = memory.read32(stackPointers);
  const u32 innerSp = memory.read32(stackPointers + 4);
  EXPECT_LT(innerSp, outerSp);
  EXPECT_GE(innerSp, outerSp - model::Cpu::kEmulatedStackSize);
}

TEST_F(CpuTest, HiAndLoSurviveAHostCallThatRunsEmulatedCodeAgain) {
  callBackTarget = place({multu(a0, a0), mflo(v0), jr(ra), nop});
  const ConsoleAddress outer = place({
      addiu(sp, sp, -16), sw(ra, 4, sp),
      multu(a0, a1),
      jal(codeAddressOf<&callsBack>()), nop,  // squares a0 on the emulated CPU
      mflo(v1), addu(v0, v0, v1),
      lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16),
  });
  // (3 * 3 + 1000) + 3 * 5
  EXPECT_EQ(callCode(outer, 3u, 5u), 9u + 1000u + 15u);
}

// Ends when the test lets it: a host function that a second host thread is
// inside while the first one runs emulated code.
std::mutex parkedMutex;
std::condition_variable parkedChanged;
bool parked = false;
bool released = false;
u32 park(u32 value) {
  std::unique_lock<std::mutex> lock(parkedMutex);
  parked = true;
  parkedChanged.notify_all();
  parkedChanged.wait(lock, [] { return released; });
  return value;
}

TEST_F(CpuTest, EachHostThreadRunsOnAnEmulatedStackOfItsOwn) {
  const ConsoleAddress returnSp = place({jr(ra), move(v0, sp)});
  // Keeps a value in s0 and sp across the parked call, then checks both.
  const ConsoleAddress parking = place({
      addiu(sp, sp, -16), sw(ra, 4, sp), sw(s0, 8, sp),
      move(s0, sp),
      jal(codeAddressOf<&park>()), nop,
      subu(v0, s0, sp),  // 0 when sp came back
      lw(s0, 8, sp), lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16),
  });
  parked = released = false;
  u32 parkedResult = 1;
  u32 parkedSp = 0;
  std::thread other([&] {
    parkedSp = callCode(returnSp);
    parkedResult = callCode(parking, 7u);
  });
  {
    std::unique_lock<std::mutex> lock(parkedMutex);
    parkedChanged.wait(lock, [] { return parked; });
  }
  // The other thread is inside emulated code; this one runs code meanwhile.
  const u32 mySp = callCode(returnSp);
  EXPECT_EQ(callCode(returnSp), mySp);
  {
    std::lock_guard<std::mutex> lock(parkedMutex);
    released = true;
  }
  parkedChanged.notify_all();
  other.join();
  EXPECT_EQ(parkedResult, 0u);
  const u32 distance = mySp > parkedSp ? mySp - parkedSp : parkedSp - mySp;
  EXPECT_GE(distance, model::Cpu::kEmulatedStackSize);
}

}  // namespace
}  // namespace cpu_test
