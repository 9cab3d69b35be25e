#include "model/kernel/suspend_operation.h"

#include <string>
#include <vector>

#include "model/console.h"
#include "model/cpu/code_words.h"
#include "model/cpu/cpu.h"
#include "model/fail.h"
#include "model/kernel/power.h"
#include "model/memory/memory.h"
#include "platform/address.h"

namespace model {
namespace {

using namespace code_words;

// The block of live values, in words: the suspend's number, the ten
// registers' values, the frame words' values, and the sp of the call (which
// the code itself stores just before it).
constexpr u32 kNumberWord = 0;
constexpr u32 kRegisterWords = 1;
constexpr u32 kRegisterCount = 10;
constexpr u32 kFrameValueWords = kRegisterWords + kRegisterCount;
constexpr u32 kFrameWordCount =
    (SuspendOperation::kLastLiveFrameWord - SuspendOperation::kFirstLiveFrameWord) / 4 + 1;
constexpr u32 kStackWord = kFrameValueWords + kFrameWordCount;
constexpr u32 kBlockWords = kStackWord + 1;
static_assert(kFrameWordCount == 24);
static_assert(SuspendOperation::kLastLiveFrameWord < SuspendOperation::kFrameBytes);

constexpr Reg kLiveRegisters[kRegisterCount] = {s0, s1, s2, s3, s4, s5, s6, s7, fp, gp};
constexpr const char* kLiveRegisterNames[kRegisterCount] = {"s0", "s1", "s2", "s3", "s4",
                                                            "s5", "s6", "s7", "s8", "gp"};
// Where the code keeps its own caller's return address and callee-saved
// registers, above the argument area of the calls it makes.
constexpr s32 kReturnSlot = 16;
constexpr s32 kCallerRegisterSlots = 20;

// What a mismatch is about (a0 of the report): 0 sp, 1 + a register's index,
// then the frame words.
constexpr u32 kWhatStack = 0;
constexpr u32 kWhatFirstRegister = 1;
constexpr u32 kWhatFirstFrameWord = kWhatFirstRegister + kRegisterCount;

// Reached from the code when a value did not come back.
void suspendOperationBroken(u32 what, u32 found, u32 expected, u32 suspend) {
  std::string name;
  if (what == kWhatStack) {
    name = "sp";
  } else if (what < kWhatFirstFrameWord) {
    name = kLiveRegisterNames[what - kWhatFirstRegister];
  } else {
    name = "its frame word at sp+" +
           std::to_string(SuspendOperation::kFirstLiveFrameWord + 4 * (what - kWhatFirstFrameWord));
  }
  const u32 current = Console::current().power().suspendCount();
  const std::string moment =
      suspend == current ? "suspend " + std::to_string(current)
                         : "suspend " + std::to_string(current) + ", which loaded the saved suspend " +
                               std::to_string(suspend) + " (memory is the saved moment's)";
  fail("the power service's suspend operation found " + name + " = " + hexWord(found) +
       " after the hooked call returned, where it had " + hexWord(expected) + " before the call (" + moment +
       "): the hooked function must hand back sp and every callee-saved register as they went in");
}

class Assembler {
 public:
  void add(u32 word) { words_.push_back(word); }
  void loadAddress(Reg reg, u32 address) {
    add(lui(reg, high(address)));
    add(ori(reg, reg, low(address)));
  }
  // A bne to the report, its offset filled in once the report's place is known.
  void branchToReport(Reg rs, Reg rt) {
    reportBranches_.push_back(static_cast<u32>(words_.size()));
    add(bne(rs, rt, 0));
    add(nop);
  }
  void placeReport() {
    const u32 at = static_cast<u32>(words_.size());
    for (u32 branch : reportBranches_) {
      words_[branch] = bne(static_cast<Reg>((words_[branch] >> 21) & 31),
                           static_cast<Reg>((words_[branch] >> 16) & 31), static_cast<s32>(at - branch - 1));
    }
  }
  const std::vector<u32>& words() const { return words_; }

 private:
  std::vector<u32> words_;
  std::vector<u32> reportBranches_;
};

// t0 the block, t1 the value it holds, t2 what is compared, t3 what was found.
void check(Assembler& a, u32 what, u32 blockWord) {
  a.add(addiu(t2, zero, static_cast<s32>(what)));
  a.add(lw(t1, static_cast<s32>(4 * blockWord), t0));
  a.branchToReport(t1, t3);
}

std::vector<u32> operationCode(ConsoleAddress block, u32& straightRun) {
  const s32 frame = static_cast<s32>(SuspendOperation::kFrameBytes);
  Assembler a;
  // a0 the hooked function, a1 its argument.
  a.add(addiu(sp, sp, -frame));
  a.add(sw(ra, kReturnSlot, sp));
  for (u32 i = 0; i < kRegisterCount; ++i) {
    a.add(sw(kLiveRegisters[i], kCallerRegisterSlots + static_cast<s32>(4 * i), sp));
  }
  a.add(move(t9, a0));
  a.add(move(a0, a1));
  a.loadAddress(t0, block);
  a.add(sw(sp, static_cast<s32>(4 * kStackWord), t0));
  for (u32 i = 0; i < kRegisterCount; ++i) {
    a.add(lw(kLiveRegisters[i], static_cast<s32>(4 * (kRegisterWords + i)), t0));
  }
  for (u32 i = 0; i < kFrameWordCount; ++i) {
    a.add(lw(t1, static_cast<s32>(4 * (kFrameValueWords + i)), t0));
    a.add(sw(t1, static_cast<s32>(SuspendOperation::kFirstLiveFrameWord + 4 * i), sp));
  }
  a.add(jalr(t9));
  a.add(nop);

  // Everything the call was to keep, sp first: the frame is read through it.
  a.loadAddress(t0, block);
  a.add(move(t3, sp));
  check(a, kWhatStack, kStackWord);
  for (u32 i = 0; i < kRegisterCount; ++i) {
    a.add(move(t3, kLiveRegisters[i]));
    check(a, kWhatFirstRegister + i, kRegisterWords + i);
  }
  for (u32 i = 0; i < kFrameWordCount; ++i) {
    a.add(lw(t3, static_cast<s32>(SuspendOperation::kFirstLiveFrameWord + 4 * i), sp));
    check(a, kWhatFirstFrameWord + i, kFrameValueWords + i);
  }

  a.add(lw(ra, kReturnSlot, sp));
  for (u32 i = 0; i < kRegisterCount; ++i) {
    a.add(lw(kLiveRegisters[i], kCallerRegisterSlots + static_cast<s32>(4 * i), sp));
  }
  a.loadAddress(v0, SuspendOperation::kCompleted);
  a.add(jr(ra));
  a.add(addiu(sp, sp, frame));
  // No branch is taken on the way to here.
  straightRun = static_cast<u32>(a.words().size());

  a.placeReport();
  a.add(move(a0, t2));
  a.add(move(a1, t3));
  a.add(move(a2, t1));
  a.add(lw(a3, static_cast<s32>(4 * kNumberWord), t0));
  a.loadAddress(t9, platform::codeAddressOf<&suspendOperationBroken>());
  a.add(jalr(t9));
  a.add(nop);
  a.add(breakpoint);  // the report never returns
  return a.words();
}

}  // namespace

SuspendOperation::SuspendOperation(Memory& memory) : memory_(memory) {
  values_ = memory_.reserve(4 * kBlockWords, 16, "power service: the suspend operation's live values");
  stack_ = memory_.reserve(kStackBytes, 16, "power service: the suspending thread's stack");
  const std::vector<u32> words = operationCode(values_, ownInstructions_);
  code_ = memory_.reserve(static_cast<u32>(4 * words.size()), 16, "power service: _scePowerSuspendOperation");
  for (u32 i = 0; i < words.size(); ++i) memory_.write32(code_ + 4 * i, words[i]);
}

u32 SuspendOperation::valuesInMemory() const { return memory_.read32(values_ + 4 * kNumberWord); }

u32 SuspendOperation::liveValue(u32 suspend, u32 slot) {
  // Distinct per suspend and per slot, and never a plausible address or 0.
  return 0x51000000u ^ ((suspend & 0xfffu) << 12) ^ (slot << 4) ^ 0x00f0000bu;
}

u32 SuspendOperation::call(CodeAddress function, ConsoleAddress argument, u32 suspend) {
  memory_.write32(values_ + 4 * kNumberWord, suspend);
  for (u32 slot = 0; slot < kRegisterCount + kFrameWordCount; ++slot) {
    memory_.write32(values_ + 4 * (kRegisterWords + slot), liveValue(suspend, slot));
  }
  // The power service's thread runs every suspend at the same addresses of
  // its one stack: a load goes on in the saved call on that same stack.
  Console::current().cpu().setNextStackAt(stack_ + kStackBytes, kStackBytes, "the power service's suspend");
  return platform::callCode(code_, function, argument);
}

}  // namespace model
