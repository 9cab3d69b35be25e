// A CPU that translates more code than unicorn 2.0.1 holds in its buffer runs
// on: unicorn itself crashed after about 3.3 million blocks of this routine
// (in tb_set_jmp_target, once it had emptied its full buffer in the middle of
// a run); the model moves the CPU to a fresh unicorn instance before that.
#include "tests/model/cpu/cpu_fixture.h"

namespace cpu_test {
namespace {

using namespace mips;
using platform::callCode;
using platform::codeAddressOf;

u32 doubled(u32 value) { return 2 * value; }

TEST_F(CpuTest, ACpuThatTranslatesMoreThanUnicornHoldsRunsOnWithItsHooks) {
#if defined(AMBERVALE_SKIP_EMULATED_SCENARIO)
  GTEST_SKIP() << "runs in the build without sanitizers (emulated code only)";
#endif
  constexpr u32 kBlocks = 2000;
  // Every call from the host translates the routine anew: 3.5 million blocks.
  constexpr int kCalls = 1750;
  constexpr u32 kConfig = 0x480;
  // Small blocks, each ended by a branch to the word after its delay slot,
  // then a watched move and a host function.
  std::vector<u32> words = {addiu(sp, sp, -16), sw(ra, 4, sp)};
  for (u32 i = 0; i < kBlocks; ++i) {
    words.insert(words.end(), {addiu(v0, v0, 1), beq(zero, zero, 1), nop, nop});
  }
  words.insert(words.end(), {mfc0(t5, mips::kConfig), addu(a0, v0, t5), jal(codeAddressOf<&doubled>()), nop,
                             lw(ra, 4, sp), jr(ra), addiu(sp, sp, 16)});
  constexpr u64 kExecuted = 2 + 4 * kBlocks + 7;
  const ConsoleAddress routine = place(words);
  cpu.setConfigRegister(kConfig);
  cpu.countInstructions(true);
  for (int call = 0; call < kCalls; ++call) {
    cpu.resetInstructionCount();
    ASSERT_EQ(callCode(routine), 2 * (kBlocks + kConfig)) << "call " << call;
    ASSERT_EQ(cpu.instructionCount(), kExecuted) << "call " << call;
  }
  EXPECT_GE(cpu.emulatorRenewals(), 5u);
}

}  // namespace
}  // namespace cpu_test
