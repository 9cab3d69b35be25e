/*
 * Runs MIPS code on a unicorn engine that works directly on the model's memory, and turns a run
 * that goes wrong into a report of where it did. run() loads the caller's registers, starts the
 * engine and reads them back when the code reaches the return sentinel or the host-code area.
 * Hooks set up by open() record trouble in fault_, which run() checks afterwards; failRun() may
 * repeat the run to find the exact instruction. renewIfFull() replaces the engine between runs, so
 * open() must rebuild its state from members. After code words change, an invalidation has to
 * follow, or old translations may still run.
 */
#include "model/cpu/cpu_emulator.h"

#include <algorithm>
#include <cstring>

#include "model/cpu/cpu_host_code.h"
#include "model/fail.h"
#include "model/firmware/not_linked.h"
#include "model/memory/memory.h"
#include "model/memory/memory_layout.h"
#include "platform/memory_map.h"
#include "platform/mips.h"

namespace model {
namespace {

constexpr u32 kPhysicalMain = platform::kMainMemory & platform::kPhysicalMask;
// Main and upper memory count as one unbroken range, so a span may cross from one into the other.
constexpr u32 kMainAndUpperSize = platform::kMainMemorySize + platform::kUpperMemorySize;
constexpr u32 kPhysicalVideo = platform::kVideoMemory & platform::kPhysicalMask;
// The uncached user views (0x48..., 0x44...) read and write the same bytes;
// with Status ERL set the emulator sees them as physical addresses of their own.
constexpr u32 kUncachedMain = kPhysicalMain | platform::kUserUncachedBit;
constexpr u32 kUncachedVideo = kPhysicalVideo | platform::kUserUncachedBit;
// The page of hardware registers that holds the memory-card status register.
constexpr u32 kHardwarePageSize = 0x1000;
// Rounded down to the start of its page, because unicorn maps whole pages only; the callbacks then
// get offsets from here.
constexpr u32 kHardwarePage =
    platform::kMemoryCardRegister & platform::kPhysicalMask & ~(kHardwarePageSize - 1);
// Status ERL: the low segments stay untranslated while it is set.
constexpr u32 kStatusErl = 0x4;
// Instructions the diagnosis run may take before it gives up looking.
constexpr u64 kTraceBudget = 200'000'000;

// The unicorn register ids of CpuRegisters, in its field order.
constexpr int kGprCount = 32;
// 33 slots: 0 to 30 hold r1 to r31, 31 holds hi and 32 holds lo. r0 is left out because it is
// hardwired to zero.
constexpr int kSavedRegisters = kGprCount - 1 + 2;  // r1-r31, hi, lo

const char* exceptionName(u32 number) {
  // The numbers are unicorn's (QEMU's EXCP_* of the MIPS target).
  switch (number) {
    case 12: return "address error on load or fetch";
    case 13: return "address error on store";
    case 17: return "syscall outside the host-code stubs";
    case 18: return "break";
    case 19: return "coprocessor unusable (the console has no FPU)";
    case 20: return "reserved instruction";
    case 21: return "integer overflow";
    case 22: return "trap";
    case 23: return "floating-point exception";
    case 25: case 26: return "TLB miss on load or fetch";
    case 27: return "TLB miss on store";
    default: return "exception";
  }
}

const char* accessName(uc_mem_type type) {
  switch (type) {
    case UC_MEM_WRITE_UNMAPPED: case UC_MEM_WRITE_PROT: case UC_MEM_WRITE: return "write";
    case UC_MEM_FETCH_UNMAPPED: case UC_MEM_FETCH_PROT: case UC_MEM_FETCH: return "instruction fetch";
    default: return "read";
  }
}

void check(uc_err error, const char* what) {
  if (error != UC_ERR_OK) {
    fail(std::string("emulated CPU: ") + what + " failed: " + uc_strerror(error));
  }
}

// Unicorn hands each callback the user pointer given when the hook was added, which is `this`
// throughout; the static callbacks get back to their object here.
Emulator& emulatorOf(void* self) { return *static_cast<Emulator*>(self); }

u32 load32(const u8* bytes) {
  u32 word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

// The engine works on the bytes of `memory` in place, so `memory` has to outlive this object.
Emulator::Emulator(Memory& memory) : memory_(memory) { open(); }

Emulator::~Emulator() { close(); }

// Builds a complete engine, both at construction and at each renewal. A hook added later by
// another method is lost at the next renewal unless a member remembers it and this method adds it
// again, as is done with notLinkedStubs_ and observer_.
void Emulator::open() {
  check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc_),
        "uc_open");
  // Before any mapping: the model takes effect only on a CPU not yet set up.
  check(uc_ctl_set_cpu_model(uc_, UC_CPU_MIPS32_4KC), "choosing the MIPS32 4Kc");
  // The cached and uncached views are mapped onto the same host bytes, so a store through one is
  // seen through the other with no copying.
  map(kPhysicalMain, kMainAndUpperSize, memory_.mainAndUpper(), UC_PROT_ALL, "main and upper memory");
  map(kPhysicalVideo, platform::kVideoMemorySize, memory_.video(), UC_PROT_ALL, "video memory");
  map(platform::kScratchpad, platform::kScratchpadSize, memory_.scratchpad(), UC_PROT_ALL, "scratchpad");
  // No code runs from the uncached user views: a translated block is kept by
  // physical address, and these would be second copies to invalidate.
  map(kUncachedMain, kMainAndUpperSize, memory_.mainAndUpper(), UC_PROT_READ | UC_PROT_WRITE,
      "uncached main memory");
  map(kUncachedVideo, platform::kVideoMemorySize, memory_.video(), UC_PROT_READ | UC_PROT_WRITE,
      "uncached video memory");
  check(uc_mmio_map(uc_, kHardwarePage, kHardwarePageSize, &Emulator::onHardwareRead, this,
                    &Emulator::onHardwareWrite, this),
        "mapping the hardware registers");

  // The host-code area through each segment that executes it.
  const u32 area = layout::kHostCode & platform::kPhysicalMask;
  // Unicorn compares a code hook's range with the pc as the code uses it, not with the physical
  // address, so each segment needs its own hook. The end is inclusive, hence the - 1.
  for (u32 segment : {0u, platform::kKernelSegmentBit, platform::kKernelUncachedBits}) {
    uc_hook hook;
    addCodeHook(hook, reinterpret_cast<void*>(&Emulator::onHostCode), segment | area,
                (segment | area) + layout::kHostCodeSize - 1);
  }
  uc_hook hook;
  // A begin above the end (1, 0) tells unicorn to call the hook for every address.
  check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Emulator::onInterrupt), this,
                    1, 0),
        "adding the exception hook");
  check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(&Emulator::onUnmapped),
                    this, 1, 0),
        "adding the unmapped-access hook");
  check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_PROT, reinterpret_cast<void*>(&Emulator::onProtected),
                    this, 1, 0),
        "adding the protection hook");
  // Called only when a block is translated, never when it runs again.
  check(uc_hook_add(uc_, &hook, UC_HOOK_EDGE_GENERATED, reinterpret_cast<void*>(&Emulator::onTranslated),
                    this, 1, 0),
        "adding the translation hook");
  // The counts describe the translation buffer of this engine alone, so they start again with it.
  translatedBlocks_ = 0;
  translatedInstructions_ = 0;

  if ((readRegister(UC_MIPS_REG_CP0_STATUS) & kStatusErl) == 0) {
    fail("emulated CPU: Status ERL is clear after reset; low addresses would need a TLB");
  }
  // Saved before any code has run, so that traceAgain() can return to a CPU in its reset state.
  check(uc_context_alloc(uc_, &reset_), "allocating a CPU context");
  check(uc_context_save(uc_, reset_), "saving the CPU context");

  // The hooks that come and go with what the model watches.
  for (const u32 stub : notLinkedStubs_) {
    addCodeHook(hook, reinterpret_cast<void*>(&Emulator::onNotLinkedStub), stub, stub);
  }
  // Watched instructions are found again page by page as their code runs.
  watchedAddresses_.clear();
  // A cleared bit means the page has not been scanned; the hooks found by earlier scans went with
  // the old engine.
  std::fill(scannedPages_.begin(), scannedPages_.end(), 0);
  // Hook handles from a closed engine mean nothing in the new one, so they are cleared before the
  // hooks are set up again.
  blockHook_ = 0;
  updateBlockHook();
  accessHook_ = 0;
  if (observer_ != nullptr) addAccessHook();
}

void Emulator::close() {
  if (reset_ != nullptr) uc_context_free(reset_);
  reset_ = nullptr;
  if (uc_ != nullptr) uc_close(uc_);
  uc_ = nullptr;
}

// Called by run() before the registers are written, since the engine cannot be replaced while it
// executes and a new one starts with reset registers. Memory contents survive because they live
// outside the engine.
void Emulator::renewIfFull() {
  // The room unicorn 2.0.1 takes in its buffer, measured: about 31 bytes a
  // block and 88 an instruction of plain code, 140 an instruction when a code
  // hook is on every instruction (the costliest code the model translates).
  // Renewed at a third of the buffer by that costliest measure: plain code in
  // blocks of four instructions after some 590 thousand blocks, where unicorn
  // crashed after 2.8 million.
  constexpr u64 kBufferBytes = u64{1} << 30;
  constexpr u64 kBytesPerBlock = 32;
  constexpr u64 kBytesPerInstruction = 144;
  // A block of four instructions adds 32 + 4 * 144 = 608 bytes to the estimate. The limit is 2^30
  // / 3 = 357,913,941 bytes, so such code brings a renewal after about 588,700 blocks.
  if (kBytesPerBlock * translatedBlocks_ + kBytesPerInstruction * translatedInstructions_ < kBufferBytes / 3) {
    return;
  }
  // The old engine must go first: open() overwrites uc_ and reset_, and the old handles would
  // leak.
  close();
  open();
  ++renewals_;
}

// The counts only grow while an engine lives. Code translated again after an invalidation is
// counted again, since the invalidations do not lower them.
void Emulator::onTranslated(uc_engine*, uc_tb* block, uc_tb*, void* self) {
  Emulator& e = emulatorOf(self);
  ++e.translatedBlocks_;
  e.translatedInstructions_ += block->icount;
}

// Unicorn uses `bytes` in place and does not own them; they must stay valid until the engine is
// closed.
void Emulator::map(u32 physical, u32 size, u8* bytes, u32 protection, const char* what) {
  check(uc_mem_map_ptr(uc_, physical, size, protection, bytes), what);
}

// Both ends are inclusive: begin equal to end hooks one instruction, and begin above end (1, 0)
// hooks every one.
void Emulator::addCodeHook(uc_hook& hook, void* callback, u64 begin, u64 end) {
  check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, callback, this, begin, end), "adding a code hook");
}

// Finds the host bytes behind a console address, or null unless the whole span lies in main and
// upper memory or in video memory. Scratchpad and hardware registers give null too.
const u8* Emulator::hostPointer(ConsoleAddress address, u32 length) const {
  u32 physical = 0;
  // The top three bits select the segment: 0x08000000 gives 0, 0x48000000 gives 2, 0x88000000
  // gives 4 and 0xa8000000 gives 5.
  switch (address >> 29) {
    case 0: case 2:  // user, uncached user (bit 30)
      if ((address & ~platform::kUserUncachedBit) >= 0x20000000) return nullptr;
      physical = address & platform::kPhysicalMask;
      break;
    case 4: case 5:  // kernel cached, kernel uncached
      physical = address & platform::kPhysicalMask;
      break;
    default:
      return nullptr;
  }
  if (length == 0) return nullptr;
  // The length is compared with the room left after the start instead of adding it to the address,
  // since that sum could wrap past 32 bits and let a huge length through.
  if (physical >= kPhysicalMain && physical - kPhysicalMain < kMainAndUpperSize &&
      length <= kMainAndUpperSize - (physical - kPhysicalMain)) {
    return memory_.mainAndUpper() + (physical - kPhysicalMain);
  }
  if (physical >= kPhysicalVideo && physical - kPhysicalVideo < platform::kVideoMemorySize &&
      length <= platform::kVideoMemorySize - (physical - kPhysicalVideo)) {
    return memory_.video() + (physical - kPhysicalVideo);
  }
  return nullptr;
}

void Emulator::invalidateAll() {
  check(uc_ctl_remove_cache(uc_, kPhysicalMain, kPhysicalMain + kMainAndUpperSize),
        "dropping translated code");
  check(uc_ctl_remove_cache(uc_, kPhysicalVideo, kPhysicalVideo + platform::kVideoMemorySize),
        "dropping translated code");
  // New words may hold instructions to be watched, so each page has to be scanned again when its
  // code next runs.
  std::fill(scannedPages_.begin(), scannedPages_.end(), 0);
}

// A length of zero does nothing; a span not wholly inside main, upper or video memory ends in
// fail().
void Emulator::invalidateRange(ConsoleAddress address, u32 length) {
  if (length == 0) return;
  if (hostPointer(address, length) == nullptr) {
    fail("instruction cache invalidation of " + hexWord(address) + " (" + std::to_string(length) +
         " bytes) outside the memory map");
  }
  // The physical range, seen through the user segment (untranslated with ERL).
  const u32 physical = address & platform::kPhysicalMask;
  check(uc_ctl_remove_cache(uc_, physical, u64{physical} + length), "dropping translated code");
  if (!scannedPages_.empty()) {
    // The last byte decides the last page: 8 bytes at physical 0x08000ffc touch pages 0x8000 and
    // 0x8001. A length of zero would make the - 1 go wrong, but it has already returned above.
    for (u32 page = physical >> 12; page <= (physical + length - 1) >> 12; ++page) {
      // Pages are marked per segment, so the same physical page has three bits to clear. Page
      // 0x8001 in the user segment is bit 32769, which is bit 1 of element 512.
      for (u32 segment : {0u, platform::kKernelSegmentBit >> 12, platform::kKernelUncachedBits >> 12}) {
        const u32 bit = segment | page;
        scannedPages_[bit / 64] &= ~(u64{1} << (bit % 64));
      }
    }
  }
}

u32 Emulator::readRegister(int reg) const {
  u32 value = 0;
  uc_reg_read(uc_, reg, &value);
  return value;
}

void Emulator::writeRegister(int reg, u32 value) { uc_reg_write(uc_, reg, &value); }

// Leaves out the pc, which run() passes to uc_emu_start(). Register i goes to slot i - 1 because
// r0 is skipped.
void Emulator::writeRegisters(const Registers& registers) {
  int ids[kSavedRegisters];
  void* values[kSavedRegisters];
  u32 copy[kSavedRegisters];
  for (int i = 1; i < kGprCount; ++i) {
    ids[i - 1] = UC_MIPS_REG_0 + i;
    copy[i - 1] = registers.gpr[i];
  }
  ids[kGprCount - 1] = UC_MIPS_REG_HI;
  copy[kGprCount - 1] = registers.hi;
  ids[kGprCount] = UC_MIPS_REG_LO;
  copy[kGprCount] = registers.lo;
  for (int i = 0; i < kSavedRegisters; ++i) values[i] = &copy[i];
  check(uc_reg_write_batch(uc_, ids, values, kSavedRegisters), "writing the registers");
}

// Uses the slots of writeRegisters() plus one at the end for the pc, which tells run() where the
// code stopped.
void Emulator::readRegisters(Registers& registers) {
  int ids[kSavedRegisters + 1];
  void* values[kSavedRegisters + 1];
  u32 copy[kSavedRegisters + 1] = {};
  for (int i = 1; i < kGprCount; ++i) ids[i - 1] = UC_MIPS_REG_0 + i;
  ids[kGprCount - 1] = UC_MIPS_REG_HI;
  ids[kGprCount] = UC_MIPS_REG_LO;
  ids[kSavedRegisters] = UC_MIPS_REG_PC;
  for (int i = 0; i < kSavedRegisters + 1; ++i) values[i] = &copy[i];
  check(uc_reg_read_batch(uc_, ids, values, kSavedRegisters + 1), "reading the registers");
  registers.gpr[0] = 0;
  for (int i = 1; i < kGprCount; ++i) registers.gpr[i] = copy[i - 1];
  registers.hi = copy[kGprCount - 1];
  registers.lo = copy[kGprCount];
  registers.pc = copy[kSavedRegisters];
}

void Emulator::run(Registers& registers) {
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) {
    fail(runner_.load() == std::this_thread::get_id()
             ? "emulated CPU: code was called from inside the emulator (a hook must not call code)"
             : "emulated CPU: two host threads ran emulated code at once");
  }
  runner_ = std::this_thread::get_id();
  renewIfFull();
  // Kept because readRegisters() overwrites `registers`, and a diagnosis has to start again from
  // the same state.
  const Registers start = registers;
  fault_ = {};
  writeRegisters(registers);
  // The two zeros mean no time limit and no instruction limit: only the sentinel, a hook or an
  // error ends the run.
  const uc_err error = uc_emu_start(uc_, registers.pc, layout::kReturnSentinel, 0, 0);
  readRegisters(registers);
  u32 offset = 0;
  // A run stopped by a hook can still return UC_ERR_OK, so fault_ is checked separately. A pc
  // inside the host-code area is a normal stop: the caller then calls the host function.
  if (error != UC_ERR_OK || fault_.kind != Fault::Kind::kNone ||
      (registers.pc != layout::kReturnSentinel && !host_code::offsetInArea(registers.pc, offset))) {
    failRun(start, error, registers.pc);
  }
  runner_ = std::thread::id();
}

// Keeps only the first fault of a run, since later ones may be mere consequences, and asks the
// engine to stop in either case.
void Emulator::noteFault(const Fault& fault) {
  if (fault_.kind == Fault::Kind::kNone) {
    fault_ = fault;
    // The code hook of the diagnosis run has just seen the faulting instruction.
    if (tracing_) fault_.tracedPc = tracedPc_;
  }
  uc_emu_stop(uc_);
}

// Repeats a failed run with a hook on every instruction to learn the exact pc. Only the registers
// go back to the start; memory stays as the first run left it, so the second run may take another
// path. The pc therefore counts only when the same fault comes up again.
bool Emulator::traceAgain(const Registers& start, u32& pc) {
  const Fault first = fault_;
  fault_ = {};
  tracing_ = true;
  tracedPc_ = 0;
  tracedInstructions_ = 0;
  // The first run may have left the CPU mid-exception (a branch pending, say).
  uc_context_restore(uc_, reset_);
  uc_hook trace;
  addCodeHook(trace, reinterpret_cast<void*>(&Emulator::onTrace), 1, 0);
  // Blocks translated before the trace hook was added do not call it, so they must be translated
  // afresh.
  invalidateAll();
  writeRegisters(start);
  uc_emu_start(uc_, start.pc, layout::kReturnSentinel, 0, 0);
  uc_hook_del(uc_, trace);
  tracing_ = false;
  // When the trace budget runs out first, fault_ is still empty here, the kinds differ and the
  // result is false.
  const bool same = fault_.kind == first.kind && fault_.access == first.access &&
                    fault_.address == first.address && fault_.exception == first.exception;
  pc = fault_.tracedPc;
  // The first fault is the one to report, so it is put back whatever the second run met.
  fault_ = first;
  return same && first.kind != Fault::Kind::kNone;
}

std::string Emulator::describePc(u32 pc) const {
  std::string text = "pc " + hexWord(pc);
  // The pc is rounded down to a word boundary, so a misaligned one still shows a word; an address
  // with no host bytes behind it is given alone.
  if (const u8* bytes = hostPointer(pc & ~3u, 4)) {
    u32 word;
    std::memcpy(&word, bytes, 4);
    text += " (word " + hexWord(word) + ")";
  }
  return text;
}

// Without a recorded fault it reports unicorn's error or the stray stop. With one it first settles
// the pc, then words the message by the kind of fault.
void Emulator::failRun(const Registers& start, uc_err error, u32 stoppedAt) {
  if (fault_.kind == Fault::Kind::kNone) {
    if (error != UC_ERR_OK) {
      fail("emulated CPU: unicorn stopped with \"" + std::string(uc_strerror(error)) + "\" at pc " +
           hexWord(stoppedAt) + " (the run began at " + hexWord(start.pc) + ")");
    }
    fail("emulated CPU: stopped at pc " + hexWord(stoppedAt) +
         ", neither at the return sentinel nor in the host-code area (the run began at " +
         hexWord(start.pc) + ")");
  }
  const Fault fault = fault_;
  u32 pc = fault.pc;
  // The second run is made only when the hook could not give an exact pc. If it fails to reproduce
  // the fault, the messages below fall back on fault.pc or start.pc.
  const bool exact = fault.pcExact || traceAgain(start, pc);
  std::string where;
  if (exact) {
    where = describePc(pc);
  } else if (fault.kind == Fault::Kind::kUnmapped) {
    where = "a pc in the block at " + hexWord(fault.pc);
  } else {
    where = "an unknown pc (the run began at " + hexWord(start.pc) + ")";
  }
  switch (fault.kind) {
    case Fault::Kind::kUnmapped:
      // The fault address is the jump's target here, where nothing ran. The traced pc is the last
      // instruction before it, usually the one in the jump's delay slot.
      if (fault.access == UC_MEM_FETCH_UNMAPPED) {
        fail("emulated CPU: jump to unmapped address " + hexWord(fault.address) +
             (exact ? ", the last instruction run at " + describePc(pc) : ", from " + where));
      }
      fail("emulated CPU: " + std::string(accessName(fault.access)) + " of unmapped address " +
           hexWord(fault.address) + " at " + where);
    case Fault::Kind::kException:
      fail("emulated CPU: exception " + std::to_string(fault.exception) + " (" +
           exceptionName(fault.exception) + ") at " + where);
    case Fault::Kind::kOther:
    case Fault::Kind::kNone:
      break;
  }
  fail("emulated CPU: " + fault.detail + " at " + where);
}

void Emulator::onHostCode(uc_engine* uc, u64 address, u32, void* self) {
  // Stops before the stub's first word: the dispatch calls the function.
  Emulator& e = emulatorOf(self);
  // None of the stopped block runs, so its instructions are taken off the count again: 8 bytes
  // take off 2. The test keeps the count as it is when the address is not the start of the current
  // block.
  if (e.counting_ && e.blockStart_ == address) e.instructionCount_ -= e.blockSize_ / 4;
  uc_emu_stop(uc);
}

// Marking a stub twice adds no second hook. The set also lets open() put the hook back after a
// renewal.
void Emulator::markNotLinkedStub(ConsoleAddress stub) {
  if (!notLinkedStubs_.insert(stub).second) return;
  uc_hook hook;
  addCodeHook(hook, reinterpret_cast<void*>(&Emulator::onNotLinkedStub), stub, stub);
  // A block translated before the hook existed would not call it, so the stub's two words are
  // dropped from the translated code.
  invalidateRange(stub, 8);
}

void Emulator::onNotLinkedStub(uc_engine*, u64 address, u32, void* self) {
  Emulator& e = emulatorOf(self);
  const u8* words = e.hostPointer(static_cast<u32>(address), 8);
  // The stub may have been linked again since (the hook stays).
  if (words == nullptr || load32(words) != platform::mips::syscallWord(firmware::kNotLinkedSyscall)) {
    return;
  }
  e.writeRegister(UC_MIPS_REG_V0, firmware::kLibraryNotLinked);
  e.writeRegister(UC_MIPS_REG_PC, e.readRegister(UC_MIPS_REG_RA));
}

// Records no pc, so failRun() has to look for it with traceAgain().
void Emulator::onInterrupt(uc_engine*, u32 number, void* self) {
  Fault fault;
  fault.kind = Fault::Kind::kException;
  fault.exception = number;
  emulatorOf(self).noteFault(fault);
}

bool Emulator::onUnmapped(uc_engine*, uc_mem_type type, u64 address, int, s64, void* self) {
  Emulator& e = emulatorOf(self);
  Fault fault;
  fault.kind = Fault::Kind::kUnmapped;
  fault.access = type;
  fault.address = static_cast<u32>(address);
  // Within a block this register may still hold the block's start, so the pc is not marked exact
  // and failRun() tries to trace it.
  fault.pc = e.readRegister(UC_MIPS_REG_PC);
  e.noteFault(fault);
  // False tells unicorn that the access was not put right, so it fails instead of being tried
  // again.
  return false;
}

bool Emulator::onProtected(uc_engine*, uc_mem_type type, u64 address, int, s64, void* self) {
  Fault fault;
  fault.kind = Fault::Kind::kOther;
  fault.access = type;
  fault.address = static_cast<u32>(address);
  fault.detail = std::string(accessName(type)) + " at " + hexWord(fault.address) +
                 " (code does not run from the uncached user view)";
  emulatorOf(self).noteFault(fault);
  return false;
}

u64 Emulator::onHardwareRead(uc_engine*, u64 offset, unsigned size, void* self) {
  Emulator& e = emulatorOf(self);
  // Unicorn passes only the offset into the page; the kernel uncached address is rebuilt for the
  // comparison and for the message.
  const u32 address = platform::kKernelUncachedBits | kHardwarePage | static_cast<u32>(offset);
  if (address == platform::kMemoryCardRegister && size == 4) {
    return e.memory_.readHardwareRegister(address);
  }
  Fault fault;
  fault.kind = Fault::Kind::kOther;
  fault.address = address;
  fault.detail = "read of " + std::to_string(size) + " bytes of hardware register " + hexWord(address) +
                 ", which the model does not have";
  e.noteFault(fault);
  // Only a filler: the fault just noted makes run() fail, whatever the code does with this value.
  return 0;
}

// Refuses every write to the page, including one to the memory-card status register that may be
// read.
void Emulator::onHardwareWrite(uc_engine*, u64 offset, unsigned, u64, void* self) {
  Fault fault;
  fault.kind = Fault::Kind::kOther;
  fault.address = platform::kKernelUncachedBits | kHardwarePage | static_cast<u32>(offset);
  fault.detail = "write to hardware register " + hexWord(fault.address) + ", which the model does not take";
  emulatorOf(self).noteFault(fault);
}

// Runs before each instruction of the diagnosis run, so tracedPc_ names the instruction under way
// when a fault is noted. The budget ends a second run that loops instead of faulting.
void Emulator::onTrace(uc_engine* uc, u64 address, u32, void* self) {
  Emulator& e = emulatorOf(self);
  e.tracedPc_ = static_cast<u32>(address);
  if (++e.tracedInstructions_ > kTraceBudget) uc_emu_stop(uc);
}

}  // namespace model
