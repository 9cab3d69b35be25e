#include "model/cpu/cpu.h"

#include <cstring>

#include "model/console.h"
#include "model/cpu/call_check.h"
#include "model/cpu/cpu_emulator.h"
#include "model/cpu/cpu_host_code.h"
#include "model/fail.h"
#include "model/firmware/not_linked.h"
#include "model/memory/memory.h"
#include "model/memory/memory_layout.h"
#include "platform/address.h"
#include "platform/mips.h"

namespace model {
namespace {

using platform::host::CpuRegister;

// Where a late registration writes its stub: the memory of the console that
// is running, if any.
Memory* liveMemory = nullptr;

// Written jumps that lead only to further jumps this many times are a loop.
constexpr u32 kMaxJumpHops = 4096;
// The argument save area a callee may use above its stack pointer (o32).
constexpr u32 kArgumentArea = 16;
constexpr u32 kStackAlignment = 16;
// A nested call keeps at least this much of the thread's stack below it.
constexpr u32 kStackReserve = 256;
// A stack pointer this far or further below a stack's bottom is on another
// stack, not past the end of this one.
constexpr u32 kOverrunWindow = 0x10000;
constexpr int kMaxArguments = 8;
constexpr CpuRegister kArgumentRegisters[kMaxArguments] = {
    platform::host::kA0, platform::host::kA1, platform::host::kA2, platform::host::kA3,
    platform::host::kT0, platform::host::kT1, platform::host::kT2, platform::host::kT3};

void writeStub(Memory& memory, u32 index) {
  const auto words = host_code::stubWords(index);
  for (u32 i = 0; i < words.size(); ++i) memory.write32(host_code::addressOf(index) + 4 * i, words[i]);
}

// "static const char* ...::name() [with ... Function = sceIoOpen]" -> "sceIoOpen"
std::string shortName(const char* pretty) {
  const std::string text = pretty;
  const std::size_t equals = text.rfind(" = ");
  const std::size_t end = text.rfind(']');
  if (equals == std::string::npos || end == std::string::npos || end < equals) return text;
  return text.substr(equals + 3, end - equals - 3);
}

}  // namespace

namespace host_code {
void writeLateStub(u32 index) {
  if (liveMemory != nullptr) writeStub(*liveMemory, index);
}
}  // namespace host_code

// The calls a host thread is inside, innermost last, and the emulated stack
// it holds while it is inside any.
struct Cpu::ThreadCalls {
  struct Stack {
    ConsoleAddress top;
    u32 size;
    std::string owner;
    bool kept = false;  // the caller's own (setNextStackAt): never given back
  };
  std::vector<Registers*> active;
  std::vector<Stack> stacks;  // the stacks this thread's calls run on, innermost last
  u32 wantedSize = 0;         // setNextStack
  ConsoleAddress wantedTop = 0;  // setNextStackAt
  std::string wantedOwner;
};

// A fresh stack held for one call, given back however the call ends.
class Cpu::StackHold {
 public:
  StackHold(Cpu& cpu, ThreadCalls& calls, bool holds) : cpu_(cpu), calls_(calls), holds_(holds) {}
  ~StackHold() {
    if (!holds_) return;
    if (!calls_.stacks.back().kept) cpu_.returnStack(calls_.stacks.back().top, calls_.stacks.back().size);
    calls_.stacks.pop_back();
  }
  StackHold(const StackHold&) = delete;
  StackHold& operator=(const StackHold&) = delete;

 private:
  Cpu& cpu_;
  ThreadCalls& calls_;
  bool holds_;
};

// One level of a thread's calls, left however the level ends (a simulated
// thread that is ended unwinds through here).
class Cpu::ActiveCall {
 public:
  ActiveCall(Cpu&, ThreadCalls& calls, Registers& registers) : calls_(calls) {
    calls_.active.push_back(&registers);
  }
  ~ActiveCall() { calls_.active.pop_back(); }
  ActiveCall(const ActiveCall&) = delete;
  ActiveCall& operator=(const ActiveCall&) = delete;

 private:
  ThreadCalls& calls_;
};

Cpu::Cpu(Console& console)
    : memory_(console.memory()), emulator_(std::make_unique<Emulator>(memory_)) {
  if (liveMemory != nullptr) fail("a second CPU was made while one runs");
  writeStubs();
  liveMemory = &memory_;
}

Cpu::~Cpu() { liveMemory = nullptr; }

void Cpu::writeStubs() {
  for (u32 i = 0; i < host_code::count(); ++i) writeStub(memory_, i);
}

bool Cpu::isHostCode(ConsoleAddress address) {
  u32 offset = 0;
  return host_code::offsetInArea(address, offset);
}

std::string Cpu::hostFunctionName(CodeAddress code) {
  u32 offset = 0;
  if (!host_code::offsetInArea(code, offset) || offset % layout::kHostCodeStubBytes != 0 ||
      offset / layout::kHostCodeStubBytes >= host_code::count()) {
    return "";
  }
  return shortName(host_code::entry(offset / layout::kHostCodeStubBytes).name);
}

Cpu::ThreadCalls& Cpu::threadCalls() {
  std::lock_guard<std::mutex> lock(threadsMutex_);
  std::unique_ptr<ThreadCalls>& calls = threads_[std::this_thread::get_id()];
  if (!calls) calls = std::make_unique<ThreadCalls>();
  return *calls;
}

ConsoleAddress Cpu::takeStack(u32 size) {
  std::lock_guard<std::mutex> lock(threadsMutex_);
  for (auto it = freeStacks_.begin(); it != freeStacks_.end(); ++it) {
    if (it->first != size) continue;
    const ConsoleAddress top = it->second;
    freeStacks_.erase(it);
    return top;
  }
  return memory_.reserve(size, kStackAlignment, "an emulated stack") + size;
}

std::string Cpu::stackOwnerAt(ConsoleAddress address) {
  std::lock_guard<std::mutex> lock(threadsMutex_);
  for (const auto& [id, calls] : threads_) {
    for (const ThreadCalls::Stack& stack : calls->stacks) {
      if (address < stack.top && stack.top - address <= stack.size) return stack.owner;
    }
  }
  return "";
}

void Cpu::returnStack(ConsoleAddress top, u32 size) {
  std::lock_guard<std::mutex> lock(threadsMutex_);
  freeStacks_.push_back({size, top});
}

void Cpu::setNextStack(u32 size, std::string owner) {
  ThreadCalls& calls = threadCalls();
  calls.wantedSize = (size + kStackAlignment - 1) & ~(kStackAlignment - 1);
  calls.wantedTop = 0;
  calls.wantedOwner = std::move(owner);
}

void Cpu::setNextStackAt(ConsoleAddress top, u32 size, std::string owner) {
  if ((top & (kStackAlignment - 1)) != 0 || size < kStackReserve) {
    fail("a kept stack at " + hexWord(top) + " of " + std::to_string(size) + " bytes is not one");
  }
  setNextStack(size, std::move(owner));
  threadCalls().wantedTop = top;
}

void Cpu::checkStackBottom(const ThreadCalls& calls, const Registers& registers) const {
  if (calls.stacks.empty()) return;
  const ThreadCalls::Stack& stack = calls.stacks.back();
  const u32 sp = registers.gpr[platform::host::kSp];
  const u32 bottom = stack.top - stack.size;
  // Further off, sp is on another stack (a routine's own, a restored context).
  if (sp >= bottom || bottom - sp > kOverrunWindow) return;
  fail("emulated code ran past the bottom of its stack: " +
       (stack.owner.empty() ? std::string("a call from the host") : stack.owner) + ", a stack of " +
       std::to_string(stack.size) + " bytes, " + std::to_string(stack.top - sp) + " bytes deep (sp " +
       hexWord(sp) + ", pc " + hexWord(registers.pc) + ")");
}

u32 Cpu::call(CodeAddress code, const u32* arguments, int count) {
  if (count < 0 || count > kMaxArguments || (count > 0 && arguments == nullptr)) {
    fail("call of code at " + hexWord(code) + " with " + std::to_string(count) +
         " arguments; the console passes at most eight in registers");
  }
  ThreadCalls& calls = threadCalls();
  Registers registers{};
  const bool freshStack = calls.active.empty() || calls.wantedSize != 0;
  if (freshStack) {
    const u32 size = calls.wantedSize != 0 ? calls.wantedSize : kEmulatedStackSize;
    const bool kept = calls.wantedTop != 0;
    calls.stacks.push_back({kept ? calls.wantedTop : takeStack(size), size,
                            calls.wantedSize != 0 ? calls.wantedOwner : std::string(), kept});
    calls.wantedSize = 0;
    calls.wantedTop = 0;
    calls.wantedOwner.clear();
    registers.gpr[platform::host::kSp] = calls.stacks.back().top - kArgumentArea;
    if (!calls.active.empty()) registers.gpr[platform::host::kGp] = calls.active.back()->gpr[platform::host::kGp];
  } else {
    // Called back from a host function or a register function: below the
    // emulated stack pointer of the code that called it.
    const Registers& outer = *calls.active.back();
    const u32 sp = (outer.gpr[platform::host::kSp] & ~(kStackAlignment - 1)) - kArgumentArea;
    const ConsoleAddress top = calls.stacks.empty() ? 0 : calls.stacks.back().top;
    const u32 bottom = calls.stacks.empty() ? 0 : top - calls.stacks.back().size;
    if (top != 0 && outer.gpr[platform::host::kSp] <= top && outer.gpr[platform::host::kSp] > bottom &&
        sp < bottom + kStackReserve) {
      fail("the emulated stack of this thread is exhausted (sp " + hexWord(sp) + ", stack " + hexWord(bottom) +
           "-" + hexWord(top) + ") calling " + hexWord(code));
    }
    registers.gpr[platform::host::kSp] = sp;
    registers.gpr[platform::host::kGp] = outer.gpr[platform::host::kGp];
  }
  StackHold hold(*this, calls, freshStack);
  for (int i = 0; i < count; ++i) registers.gpr[kArgumentRegisters[i]] = arguments[i];
  const u32 depth = static_cast<u32>(calls.active.size());
  call_check::enter(registers, depth);
  registers.pc = code;
  const Registers entry = registers;
  runTo(registers, depth, code);
  // Reached only by a return: a thread ended through the kernel unwinds
  // through runTo and never gets here.
  const std::string broken = call_check::broken(entry, registers);
  if (!broken.empty()) call_check::returnedBroken(code, describeCode(code), broken);
  return registers.gpr[platform::host::kV0];
}

void Cpu::runOnStack(Registers& registers, ConsoleAddress top, u32 size, std::string owner) {
  ThreadCalls& calls = threadCalls();
  // The thread's entry was called on this stack (Cpu::call): the code goes on
  // in that call's frames, and comes back as that call.
  const u32 depth = static_cast<u32>(calls.active.size());
  Registers entry{};
  entry.gpr[platform::host::kSp] = top - kArgumentArea;
  if (!calls.active.empty()) entry.gpr[platform::host::kGp] = calls.active.back()->gpr[platform::host::kGp];
  call_check::enter(entry, depth);
  const CodeAddress from = registers.pc;
  const std::string what = owner + " at " + hexWord(from);
  calls.stacks.push_back({top, size, std::move(owner), true});
  StackHold hold(*this, calls, true);
  runTo(registers, depth, from);
  const std::string broken = call_check::broken(entry, registers);
  if (!broken.empty()) call_check::returnedBroken(from, what, broken);
}

void Cpu::setSoleCallReturnHook(SoleCallReturnHook hook) { soleCallReturnHook_ = std::move(hook); }

bool Cpu::soleCallRegisters(Registers& out) {
  ThreadCalls& calls = threadCalls();
  if (calls.active.size() != 1) return false;
  out = *calls.active.front();
  return true;
}

void Cpu::run(Registers& registers) { runTo(registers, 0, registers.pc); }

void Cpu::setCodeDescriber(CodeDescriber describer) { codeDescriber_ = std::move(describer); }

std::string Cpu::describeCode(CodeAddress code) const {
  const std::string host = hostFunctionName(code);
  if (!host.empty()) return "host function " + host;
  if (codeDescriber_) {
    std::string module = codeDescriber_(code);
    if (!module.empty()) return module;
  }
  return memory_.describe(code);
}

void Cpu::runTo(Registers& registers, u32 depth, CodeAddress code) {
  ThreadCalls& calls = threadCalls();
  // Host code may have written instructions since this thread last ran any.
  bool fresh = calls.active.empty();
  ActiveCall active(*this, calls, registers);
  const CodeAddress returnAddress = call_check::returnAddress(depth);
  u32 hops = 0;
  while (registers.pc != returnAddress) {
    // Jumps first: a patch (a jump and a no-op) written over a host function's
    // first words redirects it, as it redirects a function on the console.
    if (followJump(registers)) {
      if (++hops > kMaxJumpHops) {
        fail("written jumps lead round in a loop through " + hexWord(registers.pc));
      }
      continue;
    }
    u32 reachedDepth = 0;
    if (call_check::isReturnAddress(registers.pc, reachedDepth)) {
      call_check::returnedElsewhere(depth % call_check::kReturnDepths, reachedDepth, registers.pc, code,
                                    describeCode(code));
    }
    if (isHostCode(registers.pc)) {
      callHostFunction(registers);
      if (soleCallReturnHook_ && calls.active.size() == 1) soleCallReturnHook_(registers);
      hops = 0;
      continue;
    }
    hops = 0;
    if (fresh) {
      emulator_->invalidateAll();
      fresh = false;
    }
    emulator_->run(registers);
    checkStackBottom(calls, registers);
  }
}

bool Cpu::followJump(Registers& registers) const {
  // Only the patch shape: a j whose delay slot is a nop runs exactly as the
  // jump to its target.
  if ((registers.pc & 3) != 0) return false;
  const u8* bytes = emulator_->hostPointer(registers.pc, 8);
  if (bytes == nullptr) return false;  // the emulator reports the fetch
  u32 words[2];
  std::memcpy(words, bytes, sizeof words);
  if (!platform::mips::isJump(words[0]) || words[1] != platform::mips::kNop) return false;
  registers.pc = platform::mips::jumpTarget(registers.pc + 4, words[0]);
  return true;
}

void Cpu::callHostFunction(Registers& registers) {
  const u32 entryPc = registers.pc;
  u32 offset = 0;
  host_code::offsetInArea(entryPc, offset);
  const u32 index = offset / layout::kHostCodeStubBytes;
  if (offset % layout::kHostCodeStubBytes != 0 || index >= host_code::count()) {
    std::string nearest;
    if (index < host_code::count()) nearest = " (inside the stub of " + hostFunctionName(host_code::addressOf(index)) + ")";
    fail("jump into the host-code area at " + hexWord(entryPc) +
         ", which is no host function's entry" + nearest);
  }
  const auto words = host_code::stubWords(index);
  const u8* stub = emulator_->hostPointer(entryPc, layout::kHostCodeStubBytes);
  if (stub == nullptr || std::memcmp(stub, words.data(), layout::kHostCodeStubBytes) != 0) {
    fail("the stub of host function " + hostFunctionName(host_code::addressOf(index)) + " at " +
         hexWord(entryPc) + " was overwritten");
  }
  const host_code::Entry& entry = host_code::entry(index);
  if (entry.thunk != nullptr) {
    u32 arguments[kMaxArguments];
    for (int i = 0; i < kMaxArguments; ++i) arguments[i] = registers.gpr[kArgumentRegisters[i]];
    registers.gpr[platform::host::kV0] = entry.thunk(arguments);
    registers.pc = registers.gpr[platform::host::kRa];
  } else {
    entry.function(registers);
    registers.gpr[platform::host::kZero] = 0;
    if (registers.pc == entryPc) {
      fail("register function " + hostFunctionName(entryPc) + " left pc at its own entry " +
           hexWord(entryPc));
    }
  }
}

void Cpu::invalidateInstructionCache() { emulator_->invalidateAll(); }
u32 Cpu::emulatorRenewals() const { return emulator_->renewals(); }

void Cpu::writeNotLinkedStub(ConsoleAddress stub) {
  memory_.write32(stub, platform::mips::syscallWord(firmware::kNotLinkedSyscall));
  memory_.write32(stub + 4, platform::mips::kNop);
  emulator_->markNotLinkedStub(stub);
}

void Cpu::invalidateInstructionRange(ConsoleAddress address, u32 length) {
  emulator_->invalidateRange(address, length);
}

void Cpu::setConfigRegister(u32 value) {
  emulator_->setConfigRegister(value);
  emulator_->watchCoprocessor();
}
u32 Cpu::configRegister() const { return emulator_->configRegister(); }

void Cpu::setTagRegisters(u32 tagLo, u32 tagHi) {
  emulator_->setTagRegisters(tagLo, tagHi);
  emulator_->watchCoprocessor();
}
u32 Cpu::tagLo() const { return emulator_->tagLo(); }
u32 Cpu::tagHi() const { return emulator_->tagHi(); }

void Cpu::setCacheHook(CacheHook hook) {
  emulator_->setCacheHook(std::move(hook));
  emulator_->watchCoprocessor();
}

void Cpu::recordCoprocessor(bool on) {
  emulator_->recordCoprocessor(on);
  if (on) emulator_->watchCoprocessor();
}
const std::vector<CoprocessorEvent>& Cpu::coprocessorEvents() const { return emulator_->events(); }
void Cpu::clearCoprocessorEvents() { emulator_->clearEvents(); }

void Cpu::countInstructions(bool on) { emulator_->countInstructions(on); }
bool Cpu::countingInstructions() const { return emulator_->countingInstructions(); }
u64 Cpu::instructionCount() const { return emulator_->instructionCount(); }
void Cpu::resetInstructionCount() { emulator_->resetInstructionCount(); }
void Cpu::atInstructionCount(u64 count, std::function<void()> action) {
  emulator_->atInstructionCount(count, std::move(action));
}
void Cpu::setMemoryObserver(MemoryObserver* observer) { emulator_->setMemoryObserver(observer); }

}  // namespace model

namespace platform::host {

u32 callCodeAddress(CodeAddress code, const u32* arguments, int count) {
  return model::Console::current().cpu().call(code, arguments, count);
}

}  // namespace platform::host
