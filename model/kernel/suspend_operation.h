// The power service's caller of the hookable function (on the console,
// _scePowerSuspendOperation) as machine code on the emulated CPU, written once
// into the model's kernel area. Like the console's, it keeps live values
// across the hooked call in every callee-saved register (s0-s8, gp) and in its
// own frame (sp+256 to sp+348, a frame of 352 bytes), and uses them after the
// call returns: here it compares each with what it put there, sp first, and a
// mismatch ends the run naming the register or frame word (model::fail).
//
// The values differ from suspend to suspend (they are derived from the
// suspend's number) and wait meanwhile in a block of kernel memory that the
// code reads by its fixed address. A save must therefore hand every one of
// them back as it was; after a load, memory is the saved moment's, so the block
// and the frame hold the values of the saved suspend, and the registers and sp
// the restored context brings back must be the saved machine's at its save.
#pragma once
#include "platform/types.h"

namespace model {

class Memory;

class SuspendOperation {
 public:
  // What the code answers in v0 when it came back through its own return
  // with every value checked.
  static constexpr u32 kCompleted = 0x600d0ca1;
  // The frame the code builds, and the range of it that holds live values.
  static constexpr u32 kFrameBytes = 352;
  static constexpr u32 kFirstLiveFrameWord = 256;
  static constexpr u32 kLastLiveFrameWord = 348;
  // The stack the code and everything the hooked function calls run on.
  static constexpr u32 kStackBytes = 0x4000;

  explicit SuspendOperation(Memory& memory);

  // Calls `function` (argument) through the code, with the values of suspend
  // number `suspend`; returns what the code answered (kCompleted).
  u32 call(CodeAddress function, ConsoleAddress argument, u32 suspend);

  CodeAddress code() const { return code_; }
  // The number of the suspend whose values the block holds: after a call
  // that went on in a loaded moment, the saved suspend's.
  u32 valuesInMemory() const;
  // The instructions the code itself executes in a call that checks out
  // (the hooked function's not counted).
  u32 ownInstructions() const { return ownInstructions_; }
  // The value one register or frame word holds across the hooked call of
  // suspend number `suspend` (slot: 0-9 for s0-s7, s8, gp; 10 on the frame
  // words from sp+256 up).
  static u32 liveValue(u32 suspend, u32 slot);

 private:
  Memory& memory_;
  ConsoleAddress values_ = 0;
  CodeAddress code_ = 0;
  u32 ownInstructions_ = 0;
  ConsoleAddress stack_ = 0;
};

}  // namespace model
