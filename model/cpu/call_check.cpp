/*
 * Prepares the registers a call into emulated code goes in with and judges what comes back.
 * enter() fills s0-s8 and ra with values derived from the call's depth, broken() compares the kept
 * registers with the copy taken at entry, and the two returned functions end the run with a
 * message. Return addresses are stub slots counted down from the sentinel, which lets
 * isReturnAddress work the depth out again.
 */
#include "model/cpu/call_check.h"


#include "model/cpu/cpu_host_code.h"
#include "model/fail.h"
#include "model/memory/memory_layout.h"

namespace model::call_check {
namespace {

using platform::host::CpuRegister;

struct Kept {
  int reg;
  const char* name;
};
// sp first: a wrong sp explains the rest more often than not.
constexpr Kept kKept[] = {
    {platform::host::kSp, "sp"}, {16, "s0"}, {17, "s1"}, {18, "s2"}, {19, "s3"}, {20, "s4"},
    {21, "s5"}, {22, "s6"}, {23, "s7"}, {platform::host::kFp, "s8"}, {platform::host::kGp, "gp"},
};
constexpr int kCalleeSaved[] = {16, 17, 18, 19, 20, 21, 22, 23, platform::host::kFp};

std::string calledCode(CodeAddress code, const std::string& describe) {
  return "the call of " + hexWord(code) + (describe.empty() ? "" : " (" + describe + ")");
}

std::string levels(u32 depth, u32 reachedDepth) {
  // The depths are unsigned, so the smaller is taken from the larger: depth 3 reaching 1 reads "2
  // levels out", depth 1 reaching 2 reads "1 level in".
  const u32 apart = depth > reachedDepth ? depth - reachedDepth : reachedDepth - depth;
  return std::to_string(apart) + (apart == 1 ? " level " : " levels ") + (depth > reachedDepth ? "out" : "in");
}

}  // namespace

CodeAddress returnAddress(u32 depth) {
  // With 64 depths, depth 65 shares the slot of depth 1, one stub below the sentinel.
  return layout::kReturnSentinel - layout::kHostCodeStubBytes * (depth % kReturnDepths);
}

bool isReturnAddress(ConsoleAddress address, u32& depth) {
  u32 offset = 0;
  if (!host_code::offsetInArea(address, offset)) return false;
  const u32 sentinel = layout::kReturnSentinel - layout::kHostCode;
  // Offsets past the sentinel are refused first, because the unsigned subtraction after it would
  // wrap.
  if (offset > sentinel || (sentinel - offset) % layout::kHostCodeStubBytes != 0 ||
      (sentinel - offset) / layout::kHostCodeStubBytes >= kReturnDepths) {
    return false;
  }
  // This is the depth modulo kReturnDepths, so it compares only with a depth reduced the same way.
  depth = (sentinel - offset) / layout::kHostCodeStubBytes;
  return true;
}

// Depth 2 and register 16 (s0) give 0xc5002105. The depth part repeats after 4096 levels.
u32 calleeSavedValue(u32 depth, int reg) {
  // Never an address the model maps, different for each depth and register.
  return 0xc5000000u | ((depth & 0xfffu) << 12) | (static_cast<u32>(reg) << 4) | 0x5u;
}

void enter(Registers& registers, u32 depth) {
  for (int reg : kCalleeSaved) registers.gpr[reg] = calleeSavedValue(depth, reg);
  registers.gpr[platform::host::kRa] = returnAddress(depth);
}

std::string broken(const Registers& entry, const Registers& after) {
  std::string found;
  for (const Kept& kept : kKept) {
    if (after.gpr[kept.reg] == entry.gpr[kept.reg]) continue;
    found += std::string(found.empty() ? "" : ", ") + kept.name + " = " + hexWord(after.gpr[kept.reg]) +
             " where it should be " + hexWord(entry.gpr[kept.reg]);
  }
  return found;
}

void returnedBroken(CodeAddress code, const std::string& describe, const std::string& broken) {
  fail(calledCode(code, describe) + " came back to the host with " + broken +
       " (as at the call): emulated code must hand back sp, s0-s8 and gp as the calling convention keeps them");
}

void returnedElsewhere(u32 depth, u32 reachedDepth, ConsoleAddress reached, CodeAddress code,
                       const std::string& describe) {
  fail(calledCode(code, describe) + " came back through ra = " + hexWord(reached) +
       ", the return address of a call " + levels(depth, reachedDepth) + ", where it should be " +
       hexWord(returnAddress(depth)) + " (its own, as at the call): emulated code must return to where it was called from");
}

}  // namespace model::call_check
