// The power service's suspend operation around the hooked call: the live
// values it keeps are in place when the hooked function runs, differ from one
// suspend to the next, and anything the hooked function does not hand back
// ends the run naming it.
#include <gmock/gmock.h>

#include "model/kernel/suspend_operation.h"
#include "platform/address.h"
#include "platform/host_cpu.h"
#include "tests/model/cpu/mips_assembler.h"
#include "tests/model/kernel/power/power_fixture.h"

namespace model::testing {
namespace {

using platform::host::CpuRegisters;
using ::testing::ElementsAre;

constexpr int kS3 = 19;
constexpr int kS4 = 20;
constexpr int kTemporaries[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25};

// What the hooked function found at its entry, per call.
struct Entry {
  u32 s3;
  u32 s4;
  u32 gp;
  u32 frameWord256;
  u32 frameWord348;
};
std::vector<Entry>& entries() {
  static std::vector<Entry> seen;
  return seen;
}

u32 frameWord(const CpuRegisters& r, u32 offset) {
  return *platform::toPointer<u32>(r.gpr[platform::host::kSp] + offset);
}

// A hooked function that changes every register a callee may and keeps the rest.
void keepingHook(CpuRegisters& r) {
  entries().push_back({r.gpr[kS3], r.gpr[kS4], r.gpr[platform::host::kGp], frameWord(r, 256), frameWord(r, 348)});
  for (int reg : kTemporaries) r.gpr[reg] = 0xdead0000u + static_cast<u32>(reg);
  r.pc = r.gpr[platform::host::kRa];
}

template <int Register, u32 Change>
void registerChangingHook(CpuRegisters& r) {
  r.gpr[Register] += Change;
  r.pc = r.gpr[platform::host::kRa];
}

template <u32 Offset>
void frameWritingHook(CpuRegisters& r) {
  *platform::toPointer<u32>(r.gpr[platform::host::kSp] + Offset) ^= 1;
  r.pc = r.gpr[platform::host::kRa];
}

template <platform::host::RegisterFunction Hook>
CodeAddress hook() {
  return platform::host::codeAddressOfRegisterFunction<Hook>();
}

// A user suspend, woken by the power switch.
void suspendOnce(Power& power, Scheduler& scheduler) {
  power.userSuspend();
  scheduler.runFor(100'000);
  power.pressPowerSwitch();
  scheduler.runFor(kWakeUpUs);
}

TEST_F(PowerTest, CalleeSavedLiveValuesAreThisSuspendsAtTheHookedCallWhichMayChangeOnlyTemporaries) {
  entries().clear();
  power().setHookableFunction(hook<&keepingHook>(), 0);
  suspendOnce(power(), scheduler());
  suspendOnce(power(), scheduler());

  ASSERT_EQ(entries().size(), 2u);
  for (u32 n = 1; n <= 2; ++n) {
    const Entry& e = entries()[n - 1];
    EXPECT_EQ(e.s3, SuspendOperation::liveValue(n, 3));
    EXPECT_EQ(e.s4, SuspendOperation::liveValue(n, 4));
    EXPECT_EQ(e.gp, SuspendOperation::liveValue(n, 9));
    EXPECT_EQ(e.frameWord256, SuspendOperation::liveValue(n, 10));
    EXPECT_EQ(e.frameWord348, SuspendOperation::liveValue(n, 33));
  }
  EXPECT_NE(entries()[0].s4, entries()[1].s4);
  EXPECT_NE(entries()[0].frameWord348, entries()[1].frameWord348);
  EXPECT_THAT(power().checkedOperations(), ElementsAre(1u, 2u));
}

using PowerDeathTest = PowerTest;

TEST_F(PowerDeathTest, CalleeSavedRegisterSpOrFrameWordNotHandedBackEndsTheRunNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    CodeAddress hook;
    const char* named;
  } cases[] = {
      {hook<&registerChangingHook<platform::host::kSp, 0xfffffff8u>>(), "found sp = "},
      {hook<&registerChangingHook<16, 1>>(), "found s0 = "},
      {hook<&registerChangingHook<kS4, 1>>(), "found s4 = "},
      {hook<&registerChangingHook<platform::host::kFp, 1>>(), "found s8 = "},
      {hook<&registerChangingHook<platform::host::kGp, 1>>(), "found gp = "},
      {hook<&frameWritingHook<256>>(), "found its frame word at sp\\+256 = "},
      {hook<&frameWritingHook<348>>(), "found its frame word at sp\\+348 = "},
  };
  for (const auto& c : cases) {
    power().setHookableFunction(c.hook, 0);
    EXPECT_DEATH(suspendOnce(power(), scheduler()), std::string(c.named) + ".*suspend 1\\)") << c.named;
  }
}

// The way out of the hooked call that the engine's load took before it was
// mended, in a hooked function of its own: RunRestoreRoutine's 8-byte frame,
// the restore routine's `move s0, sp` at its entry and `move sp, s0` before
// it went on in the saved call, and s0 never put back.
std::vector<u32> restoreBeforeTheMend() {
  using namespace cpu_test::mips;
  return {addiu(sp, sp, -8), sw(ra, 4, sp), move(s0, sp), move(sp, s0), jr(ra), nop};
}

// The same way out as mended: the save keeps the caller's s0-s7, s8 and gp
// in the 48 bytes below the hooked call's entry sp, and records that sp; the
// restore goes on with that sp and those registers.
std::vector<u32> restoreAsMended() {
  using namespace cpu_test::mips;
  constexpr Reg kKept[] = {s0, s1, s2, s3, static_cast<Reg>(20), static_cast<Reg>(21), static_cast<Reg>(22),
                           static_cast<Reg>(23), fp, gp};
  constexpr s32 kBelow = -48;
  std::vector<u32> words;
  for (u32 i = 0; i < std::size(kKept); ++i) words.push_back(sw(kKept[i], kBelow + static_cast<s32>(4 * i), sp));
  words.push_back(move(t2, sp));
  words.insert(words.end(), {addiu(sp, sp, -8), sw(ra, 4, sp), move(s0, sp)});
  for (u32 i = 0; i < std::size(kKept); ++i) words.push_back(lw(kKept[i], kBelow + static_cast<s32>(4 * i), t2));
  words.insert(words.end(), {move(sp, t2), jr(ra), nop});
  return words;
}

TEST_F(PowerDeathTest, CalleeSavedCheckFailsTheRestoreAsBeforeTheMendAndPassesItAsMended) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto place = [this](const std::vector<u32>& words) {
    const ConsoleAddress code = console_.memory().reserve(static_cast<u32>(4 * words.size()), 16, "hooked function");
    for (u32 i = 0; i < words.size(); ++i) console_.memory().write32(code + 4 * i, words[i]);
    return code;
  };
  power().setHookableFunction(place(restoreBeforeTheMend()), 0);
  EXPECT_DEATH(suspendOnce(power(), scheduler()), "found sp = 0x[0-9a-f]{8} after the hooked call returned.*suspend 1\\)");

  power().setHookableFunction(place(restoreAsMended()), 0);
  suspendOnce(power(), scheduler());
  EXPECT_THAT(power().checkedOperations(), ElementsAre(1u));
}

}  // namespace
}  // namespace model::testing
