// The emulated MIPS CPU behind model::Cpu: one unicorn instance per console,
// a MIPS32 4Kc (no FPU, so a stray floating-point instruction faults) with the
// model's memory buffers mapped at their physical addresses. Status ERL is set
// from reset, which leaves the low segments untranslated as the console needs;
// kernel-segment addresses reach the same physical bytes.
//
// Unicorn 2.0.1 keeps all code it translates in one buffer of 1 GiB and never
// reuses the room of dropped code; once the buffer is full it empties it in
// the middle of a run and then writes a jump into code that is no longer
// there (a crash in tb_set_jmp_target, after about 3.3 million translated
// blocks). The emulator therefore counts what unicorn translates and, between
// runs and long before the buffer could fill, hands the CPU over to a fresh
// unicorn instance over the same memory: the registers travel with every run
// anyway, and the hooks are set again.
//
// A run stops, with the registers read back, when the code reaches the return
// sentinel (passed as unicorn's `until`) or any address in the host-code area
// (a code hook over the area stops before the stub's first word executes, so
// the syscall word is never run inside the emulator). Anything else ends the
// program through model::fail: unicorn reports the fault in a hook, the hook
// only notes it and stops (a hook must not unwind through the emulator), and
// the message is built once the run has returned.
#pragma once
#include <unicorn/unicorn.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "model/cpu/cpu.h"

namespace model {

class Emulator {
 public:
  using Registers = Cpu::Registers;

  explicit Emulator(Memory& memory);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Runs from the registers until the sentinel or the host-code area; the
  // registers then hold the state at that point, pc the address reached.
  void run(Registers& registers);

  // Host bytes behind `length` bytes at a console address, through any of its
  // segment views, or null when they are not all in one buffer of the map.
  const u8* hostPointer(ConsoleAddress address, u32 length) const;

  void invalidateAll();
  void invalidateRange(ConsoleAddress address, u32 length);

  // The loader's stub of an import it could not link ("jr ra; syscall 0x15")
  // at `stub`: reaching it returns the "library not linked" error to the
  // caller without running the syscall, which the emulator would resume
  // wrongly from a delay slot.
  void markNotLinkedStub(ConsoleAddress stub);

  // Coprocessor 0 watch and instruction counting (cpu_watch.cpp).
  void watchCoprocessor();
  void setConfigRegister(u32 value) { config_ = value; }
  u32 configRegister() const { return config_; }
  void setTagRegisters(u32 tagLo, u32 tagHi) { tagLo_ = tagLo; tagHi_ = tagHi; }
  u32 tagLo() const { return tagLo_; }
  u32 tagHi() const { return tagHi_; }
  void setCacheHook(Cpu::CacheHook hook) { cacheHook_ = std::move(hook); }
  void recordCoprocessor(bool on) { recording_ = on; }
  const std::vector<CoprocessorEvent>& events() const { return events_; }
  void clearEvents() { events_.clear(); }
  void countInstructions(bool on);
  bool countingInstructions() const { return counting_; }
  u64 instructionCount() const { return instructionCount_; }
  void resetInstructionCount() { instructionCount_ = 0; }
  void atInstructionCount(u64 count, std::function<void()> action) {
    alarmCount_ = count;
    alarm_ = std::move(action);
  }
  void setMemoryObserver(Cpu::MemoryObserver* observer);
  // How often the CPU moved to a fresh unicorn instance (see above).
  u32 renewals() const { return renewals_; }

 private:
  // What made a run stop other than the sentinel or the host-code area.
  struct Fault {
    enum class Kind { kNone, kUnmapped, kException, kOther };
    Kind kind = Kind::kNone;
    uc_mem_type access = UC_MEM_READ;
    u32 address = 0;
    u32 exception = 0;
    u32 pc = 0;           // what unicorn reported: the block's start at best
    bool pcExact = false; // the model's own hook knew the pc
    u32 tracedPc = 0;     // the exact pc, when the diagnosis run saw it
    std::string detail;   // kOther: what happened
  };

  // Opens unicorn with the memory map and every hook the emulator needs now;
  // close() gives it back. renewIfFull() does both between runs once the
  // translated code nears what unicorn can hold.
  void open();
  void close();
  void renewIfFull();
  void map(u32 physical, u32 size, u8* bytes, u32 protection, const char* what);
  void addCodeHook(uc_hook& hook, void* callback, u64 begin, u64 end);
  void writeRegisters(const Registers& registers);
  void readRegisters(Registers& registers);
  u32 readRegister(int reg) const;
  void writeRegister(int reg, u32 value);
  void noteFault(const Fault& fault);
  [[noreturn]] void failRun(const Registers& start, uc_err error, u32 stoppedAt);
  bool traceAgain(const Registers& start, u32& pc);
  std::string describePc(u32 pc) const;
  void updateBlockHook();
  void addAccessHook();

  // Hooks (unicorn calls them with the Emulator as user data).
  static void onHostCode(uc_engine* uc, u64 address, u32 size, void* self);
  static void onNotLinkedStub(uc_engine* uc, u64 address, u32 size, void* self);
  static void onInterrupt(uc_engine* uc, u32 number, void* self);
  static bool onUnmapped(uc_engine* uc, uc_mem_type type, u64 address, int size, s64 value,
                         void* self);
  static bool onProtected(uc_engine* uc, uc_mem_type type, u64 address, int size, s64 value,
                          void* self);
  static u64 onHardwareRead(uc_engine* uc, u64 offset, unsigned size, void* self);
  static void onHardwareWrite(uc_engine* uc, u64 offset, unsigned size, u64 value, void* self);
  static void onTrace(uc_engine* uc, u64 address, u32 size, void* self);
  static void onTranslated(uc_engine* uc, uc_tb* block, uc_tb* previous, void* self);
  static void onBlock(uc_engine* uc, u64 address, u32 size, void* self);
  static void onWatched(uc_engine* uc, u64 address, u32 size, void* self);
  static void onAccess(uc_engine* uc, uc_mem_type type, u64 address, int size, s64 value,
                       void* self);

  // cpu_watch.cpp
  bool scanned(u32 address, u32 size) const;  // the block's one page is scanned
  bool scanPages(u32 address, u32 size);
  void watchInstruction(u32 address);
  void stepOver(u32 address);

  Memory& memory_;
  uc_engine* uc_ = nullptr;
  uc_context* reset_ = nullptr;    // the CPU as it came up, for the diagnosis run
  std::mutex mutex_;               // held for one run; a second runner is a misuse
  std::atomic<std::thread::id> runner_;
  Fault fault_;
  // What unicorn translated since it was opened, in blocks and instructions.
  u64 translatedBlocks_ = 0;
  u64 translatedInstructions_ = 0;
  u32 renewals_ = 0;

  // Fault diagnosis: a second run from the same registers with a code hook
  // that keeps the pc of every instruction, since unicorn 2.0.1 reports a
  // stale pc with most exceptions.
  bool tracing_ = false;
  u32 tracedPc_ = 0;
  u64 tracedInstructions_ = 0;

  // Coprocessor watch: every executed page is scanned once (per
  // invalidation) for the watched instructions, each of which gets a code
  // hook of its own.
  uc_hook blockHook_ = 0;
  bool watching_ = false;
  std::vector<u64> scannedPages_;       // one bit per 4 KiB page of the address space
  std::unordered_set<u32> watchedAddresses_;
  std::unordered_set<u32> notLinkedStubs_;
  u32 config_ = Cpu::kEmulatedConfig;
  u32 tagLo_ = 0;
  u32 tagHi_ = 0;
  Cpu::CacheHook cacheHook_;
  bool recording_ = false;
  std::vector<CoprocessorEvent> events_;

  bool counting_ = false;
  u64 instructionCount_ = 0;
  u32 blockStart_ = 0;   // the block that the counting hook saw last
  u32 blockSize_ = 0;
  u64 alarmCount_ = 0;
  std::function<void()> alarm_;

  Cpu::MemoryObserver* observer_ = nullptr;
  uc_hook accessHook_ = 0;
};

}  // namespace model
