// The cpu room: the console's processor as the model runs it. Machine code of
// the shipped files and the suspend routines runs on an emulated MIPS CPU
// (unicorn) over the model's memory; host functions stand behind stubs at
// fixed code addresses; a watch on coprocessor 0 and a memory observer count
// what the code does, and the caches' services keep translated code honest
// after a patch. Nothing here knows of threads or files: the kernel room
// drives the CPU, the CPU only follows code.
//
// The console's processor on the host. A console code address is followed as
// the console would follow it: a written `j` (with a nop in its delay slot)
// leads on to its target, a host function's stub calls the host function, and
// any other machine code runs on the emulated MIPS CPU over the model's memory.
// Emulated code that reaches a host stub stops; the host function runs outside
// the emulator (and may call code again, to any depth); then the emulated code
// goes on with the registers it left.
//
// Calls pass arguments in a0-a3 and then t0-t3 (the console kernel's
// convention) and return v0. Each call returns to an address of its own in
// the host-code area, never executed: reaching it ends the call; the
// outermost call's is layout::kReturnSentinel. Every return is checked for
// what the calling convention promises the caller (call_check.h).
//
// Code that a host thread runs on the emulated CPU uses an emulated stack of
// that thread's own; a call made while that thread is inside emulated code (a
// host function calling back) continues below the emulated stack pointer of
// the moment. Only one host thread runs at a time (the scheduler sees to
// that); the emulator is handed from one to the next between calls.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/host_cpu.h"
#include "platform/types.h"

namespace model {

class Console;
class Memory;
class Emulator;

// What the watched coprocessor 0 saw, in execution order.
struct CoprocessorEvent {
  enum class Kind { kCache, kReadConfig, kReadTagLo, kReadTagHi, kWriteTagLo, kWriteTagHi };
  Kind kind;
  ConsoleAddress pc;
  u32 operation;           // kCache: the operation field (bits 16-20 of the word)
  ConsoleAddress address;  // kCache: the effective address (base + offset)
  u32 value;               // moves: the word read or written
  bool operator==(const CoprocessorEvent&) const = default;
};

class Cpu {
 public:
  using Registers = platform::host::CpuRegisters;
  // Called for every cache instruction the emulated CPU executes, while it
  // executes it: may set the tag registers (setTagRegisters), must not call code.
  using CacheHook = std::function<void(u32 operation, ConsoleAddress address)>;

  // Sees the emulated CPU's memory traffic as it happens, for models of what
  // the console's caches would make of it. Called from inside the emulator:
  // must not call code. Addresses are those the code used.
  class MemoryObserver {
   public:
    virtual ~MemoryObserver() = default;
    // A straight run of instructions about to execute, `bytes` long.
    virtual void fetched(ConsoleAddress address, u32 bytes) = 0;
    virtual void loaded(ConsoleAddress address, u32 bytes) = 0;
    virtual void stored(ConsoleAddress address, u32 bytes) = 0;
  };

  // What mfc0 Config reads on the emulated MIPS 4Kc unless set otherwise.
  static constexpr u32 kEmulatedConfig = 0x80000082;
  // The emulated stack each host thread gets for the code it runs.
  static constexpr u32 kEmulatedStackSize = 0x4000;

  explicit Cpu(Console& console);
  ~Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  // Calls the code at `code` with up to eight arguments and returns v0.
  u32 call(CodeAddress code, const u32* arguments, int count);
  // The next call this host thread makes runs on a fresh stack of `size`
  // bytes, as the console gives a thread or a module_start its own; `owner`
  // (module and thread) names it when code runs past its bottom, which stops
  // the run. Without it an outermost call gets kEmulatedStackSize bytes.
  void setNextStack(u32 size, std::string owner);
  // The same, on a stack the caller keeps (`size` bytes below `top`), so that
  // every such call of one thread runs at the same addresses, as a console
  // thread's calls do on its one stack.
  void setNextStackAt(ConsoleAddress top, u32 size, std::string owner);
  // Runs from these registers (pc first) until the code reaches
  // layout::kReturnSentinel; the registers are those it ends with, for the
  // caller to judge (no check of the calling convention).
  void run(Registers& registers);
  // The same on a stack the caller keeps (as setNextStackAt): a thread goes
  // on from registers kept in its record, on its own stack. Its entry was
  // called on that stack, so the code comes back as that call and is checked
  // as that call (call_check.h).
  void runOnStack(Registers& registers, ConsoleAddress top, u32 size, std::string owner);
  // The registers of this host thread's emulated code when exactly one call
  // into emulated code is under way (so the host function running now was
  // called by that code itself); false otherwise.
  bool soleCallRegisters(Registers& out);
  // Called after a host function that the outermost emulated code of a host
  // thread called has returned, with the registers that code goes on with:
  // the kernel room may put back the context a restore brought (cleared with
  // null).
  using SoleCallReturnHook = std::function<void(Registers& registers)>;
  void setSoleCallReturnHook(SoleCallReturnHook hook);
  // Names the module whose code holds an address ("module X +0x1234"), or
  // "": the kernel room sets it, and a broken return names the code called
  // with it (cleared with null).
  using CodeDescriber = std::function<std::string(CodeAddress code)>;
  void setCodeDescriber(CodeDescriber describer);

  // The owner of the emulated stack that holds `address` while a call runs
  // on it ("thread X of PRX module Y"), or "" when none does: for reports.
  std::string stackOwnerAt(ConsoleAddress address);

  // Whether the address lies in the host-code area (stubs and sentinel).
  static bool isHostCode(ConsoleAddress address);
  // The host function whose stub starts at `code`, or "" when there is none.
  static std::string hostFunctionName(CodeAddress code);

  // The emulator keeps code it translated until it is told that the words
  // changed, as a processor keeps lines in its instruction cache; the kernel's
  // cache services call these. A call from host code that is not itself inside
  // emulated code starts with nothing translated, so words the host wrote since
  // are always seen then.
  void invalidateInstructionCache();
  void invalidateInstructionRange(ConsoleAddress address, u32 length);
  // How often the emulated CPU moved to a fresh unicorn instance, which it
  // does between runs before unicorn's buffer of translated code could fill
  // (unicorn 2.0.1 crashes when it fills: cpu_emulator.h).
  u32 emulatorRenewals() const;

  // Writes the loader's stub of an import it could not link at `stub`
  // ("jr ra; syscall 0x15", model/firmware/not_linked.h): every call through
  // it returns the "library not linked" error.
  void writeNotLinkedStub(ConsoleAddress stub);

  // ---- Coprocessor 0 as the suspend-time routines see it --------------------
  // Watching costs a block hook while it is on: mfc0 of Config reads
  // configRegister(), mfc0/mtc0 of TagLo and TagHi go to the model's tag
  // registers, and every cache instruction reaches the cache hook. Setting any
  // of these turns watching on for the rest of this console's life.
  void setConfigRegister(u32 value);
  u32 configRegister() const;
  void setTagRegisters(u32 tagLo, u32 tagHi);
  u32 tagLo() const;
  u32 tagHi() const;
  void setCacheHook(CacheHook hook);
  // Keeps every cache instruction and every TagLo/TagHi/Config move while on.
  void recordCoprocessor(bool on);
  const std::vector<CoprocessorEvent>& coprocessorEvents() const;
  void clearCoprocessorEvents();

  // ---- Exact count of instructions executed on the emulated CPU --------------
  // Off by default: counting costs a block hook. Jumps that the dispatch
  // follows on the host side and host functions are not counted.
  void countInstructions(bool on);
  bool countingInstructions() const;
  u64 instructionCount() const;
  void resetInstructionCount();
  // Runs `action` once, when the count reaches `count`: as the straight run
  // of instructions holding that instruction is about to execute, inside the
  // emulator, on the thread that runs it (so it must not call code). For
  // tests that act at a moment chosen by instruction; counting must be on.
  void atInstructionCount(u64 count, std::function<void()> action);

  // ---- Memory traffic ----------------------------------------------------------
  // Off (null) by default: observing costs a hook on every load and store.
  void setMemoryObserver(MemoryObserver* observer);

 private:
  struct ThreadCalls;
  class ActiveCall;

  ThreadCalls& threadCalls();
  class StackHold;
  ConsoleAddress takeStack(u32 size);
  void returnStack(ConsoleAddress top, u32 size);
  void checkStackBottom(const ThreadCalls& calls, const Registers& registers) const;
  void writeStubs();
  // Runs until the return address of a call at `depth` (of `code`).
  void runTo(Registers& registers, u32 depth, CodeAddress code);
  std::string describeCode(CodeAddress code) const;
  void callHostFunction(Registers& registers);
  bool followJump(Registers& registers) const;

  Memory& memory_;
  std::unique_ptr<Emulator> emulator_;
  SoleCallReturnHook soleCallReturnHook_;
  CodeDescriber codeDescriber_;
  std::mutex threadsMutex_;
  std::unordered_map<std::thread::id, std::unique_ptr<ThreadCalls>> threads_;
  // Stacks no thread holds: size and top.
  std::vector<std::pair<u32, ConsoleAddress>> freeStacks_;
};

}  // namespace model
