// What a call from host code into emulated code may count on when the code
// comes back, as a console caller counts on it: the stack pointer, the
// callee-saved registers s0-s7 and s8 (fp), gp, and a return to the address
// it was called with. Cpu::call checks it on every return; a broken promise
// ends the run (model::fail) naming the register, the value it came back
// with, the value it should have and the code called.
//
// Each call goes in with s0-s8 holding values of its own, made from its
// depth among the thread's calls, and with a return address of its own depth
// (the outermost call's is layout::kReturnSentinel): code that hands back the
// registers or the return address of another call is told apart from code
// that keeps its own. A call that goes on in a context saved by an earlier
// call (the engine's load goes on in the power service's suspend of the save)
// passes only if the earlier call went in at the same place: the same depth,
// the same sp and gp, as on the console, where the saved caller then finds
// its own frame again.
//
// A call that never comes back to the host (a thread ended through the
// kernel unwinds its host thread) is not checked: there is no return.
#pragma once
#include <string>

#include "platform/host_cpu.h"
#include "platform/types.h"

namespace model::call_check {

using Registers = platform::host::CpuRegisters;

// Calls nested deeper than this share return addresses with a call this
// many levels out (the check still sees sp and the registers).
inline constexpr u32 kReturnDepths = 64;

// The return address of a call at `depth` (0: a call from a host thread
// that is not inside emulated code): the host-code area's last slots.
CodeAddress returnAddress(u32 depth);
// Whether `address` is the return address of a call at some depth, and which.
bool isReturnAddress(ConsoleAddress address, u32& depth);

// What a callee-saved register holds when a call at `depth` goes in.
u32 calleeSavedValue(u32 depth, int reg);
// Sets s0-s8 and ra as a call at `depth` goes in (sp and gp are the
// caller's to set).
void enter(Registers& registers, u32 depth);

// What `after` does not keep of what `entry` promised ("s3 = 0x... where it
// should be 0x..., ..."), or "" when it keeps everything.
std::string broken(const Registers& entry, const Registers& after);
// Ends the run: the call of `code` (`describe` its place) came back with
// what broken() found.
[[noreturn]] void returnedBroken(CodeAddress code, const std::string& describe, const std::string& broken);

// Ends the run: a call at `depth` came back to `reached`, the return
// address of a call at `reachedDepth`.
[[noreturn]] void returnedElsewhere(u32 depth, u32 reachedDepth, ConsoleAddress reached, CodeAddress code,
                                    const std::string& describe);

}  // namespace model::call_check
