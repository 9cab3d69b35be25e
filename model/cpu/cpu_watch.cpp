// The coprocessor-0 watch, the instruction count and the memory observer's
// fetches, all driven by one block hook. Unicorn 2.0.1 runs `cache` as a no-op and reads Config as the 4Kc's,
// so each watched instruction gets a code hook of its own that records it and,
// for a move from coprocessor 0, puts the model's value in the register and
// steps over the word (a pc written from a hook takes effect at once). Which
// addresses to hook is found by scanning each page the first time a block in
// it is about to run: the block is then restarted, translated anew with the
// hooks in place, so no watched instruction runs unseen.
#include <cstring>
#include <string>

#include "model/cpu/cpu_emulator.h"
#include "model/cpu/cpu_instructions.h"
#include "model/fail.h"
#include "platform/memory_map.h"

namespace model {
namespace {

constexpr u32 kPageShift = 12;
constexpr u32 kPageSize = 1u << kPageShift;
constexpr u32 kPages = 1u << (32 - kPageShift);

u32 load(const u8* bytes) {
  u32 word;
  std::memcpy(&word, bytes, 4);
  return word;
}

}  // namespace

void Emulator::watchCoprocessor() {
  if (watching_) return;
  watching_ = true;
  scannedPages_.assign(kPages / 64, 0);
  updateBlockHook();
  // Blocks translated so far have no hooks on their watched instructions.
  invalidateAll();
}

void Emulator::countInstructions(bool on) {
  if (counting_ == on) return;
  counting_ = on;
  updateBlockHook();
  invalidateAll();
}

void Emulator::setMemoryObserver(Cpu::MemoryObserver* observer) {
  if (observer_ == observer) return;
  observer_ = observer;
  if (observer != nullptr && accessHook_ == 0) {
    addAccessHook();
  } else if (observer == nullptr && accessHook_ != 0) {
    uc_hook_del(uc_, accessHook_);
    accessHook_ = 0;
  }
  updateBlockHook();
  // Translated blocks carry the access hook (or its absence) with them.
  invalidateAll();
}

void Emulator::addAccessHook() {
  uc_hook hook;
  if (uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                  reinterpret_cast<void*>(&Emulator::onAccess), this, 1, 0) != UC_ERR_OK) {
    fail("emulated CPU: adding the memory-access hook failed");
  }
  accessHook_ = hook;
}

void Emulator::onAccess(uc_engine*, uc_mem_type type, u64 address, int size, s64, void* self) {
  Emulator& e = *static_cast<Emulator*>(self);
  if (e.observer_ == nullptr) return;
  if (type == UC_MEM_WRITE) {
    e.observer_->stored(static_cast<u32>(address), static_cast<u32>(size));
  } else {
    e.observer_->loaded(static_cast<u32>(address), static_cast<u32>(size));
  }
}

void Emulator::updateBlockHook() {
  const bool needed = watching_ || counting_ || observer_ != nullptr;
  if (needed && blockHook_ == 0) {
    uc_hook hook;
    if (uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&Emulator::onBlock), this, 1,
                    0) != UC_ERR_OK) {
      fail("emulated CPU: adding the block hook failed");
    }
    blockHook_ = hook;
  } else if (!needed && blockHook_ != 0) {
    uc_hook_del(uc_, blockHook_);
    blockHook_ = 0;
  }
}

bool Emulator::scanned(u32 address, u32 size) const {
  const u32 page = address >> kPageShift;
  return ((address + size - 1) >> kPageShift) == page &&
         (scannedPages_[page / 64] & (u64{1} << (page % 64))) != 0;
}

bool Emulator::scanPages(u32 address, u32 size) {
  bool added = false;
  const u32 last = (address + (size == 0 ? 0 : size - 1)) >> kPageShift;
  for (u32 page = address >> kPageShift; page <= last; ++page) {
    u64& bits = scannedPages_[page / 64];
    const u64 bit = u64{1} << (page % 64);
    if ((bits & bit) != 0) continue;
    bits |= bit;
    const u32 start = page << kPageShift;
    const u8* bytes = hostPointer(start, kPageSize);
    if (bytes == nullptr) continue;
    bool addedHere = false;
    for (u32 offset = 0; offset < kPageSize; offset += 4) {
      if (!instructions::isWatched(load(bytes + offset))) continue;
      if (!watchedAddresses_.insert(start + offset).second) continue;
      uc_hook hook;
      addCodeHook(hook, reinterpret_cast<void*>(&Emulator::onWatched), start + offset, start + offset);
      addedHere = true;
    }
    if (addedHere) {
      // Blocks of this page, and of the one before (a block may run on into
      // this page), are translated again with the new hooks.
      const u32 physical = start & platform::kPhysicalMask;
      const u32 from = hostPointer(start - kPageSize, kPageSize) != nullptr ? physical - kPageSize : physical;
      uc_ctl_remove_cache(uc_, from, u64{physical} + kPageSize);
      added = true;
    }
  }
  return added;
}

void Emulator::onBlock(uc_engine*, u64 address, u32 size, void* self) {
  Emulator& e = *static_cast<Emulator*>(self);
  const u32 start = static_cast<u32>(address);
  if (e.watching_ && !e.scanned(start, size) && e.scanPages(start, size)) {
    // Not run and not counted: it runs again from its start with the hooks.
    e.writeRegister(UC_MIPS_REG_PC, start);
    return;
  }
  if (e.observer_ != nullptr) e.observer_->fetched(start, size);
  if (e.counting_) {
    // A host stub's block is taken back when the stub is reached (onHostCode).
    e.instructionCount_ += size / 4;
    e.blockStart_ = start;
    e.blockSize_ = size;
    // A host stub's block is not code the count keeps: the alarm waits for real code.
    if (e.alarm_ && e.instructionCount_ >= e.alarmCount_ && !Cpu::isHostCode(start)) {
      const std::function<void()> alarm = std::move(e.alarm_);
      e.alarm_ = nullptr;
      alarm();
    }
  }
}

void Emulator::onWatched(uc_engine*, u64 address, u32, void* self) {
  static_cast<Emulator*>(self)->watchInstruction(static_cast<u32>(address));
}

void Emulator::watchInstruction(u32 address) {
  using namespace instructions;
  const u8* bytes = hostPointer(address, 4);
  if (bytes == nullptr) return;
  const u32 word = load(bytes);
  // The words may have changed since the page was scanned.
  if (!isWatched(word)) return;

  CoprocessorEvent event{};
  event.pc = address;
  if (isCache(word)) {
    event.kind = CoprocessorEvent::Kind::kCache;
    event.operation = cacheOperation(word);
    event.address = readRegister(UC_MIPS_REG_0 + static_cast<int>(rs(word))) +
                    static_cast<u32>(immediate(word));
    if (recording_) events_.push_back(event);
    // Runs on as the emulator's no-op: memory is always coherent.
    if (cacheHook_) cacheHook_(event.operation, event.address);
    return;
  }

  const u32 reg = rd(word);
  const int target = UC_MIPS_REG_0 + static_cast<int>(rt(word));
  if (isMoveToCop0(word)) {
    event.value = readRegister(target);
    if (reg == kTagLoRegister) {
      event.kind = CoprocessorEvent::Kind::kWriteTagLo;
      tagLo_ = event.value;
    } else {
      event.kind = CoprocessorEvent::Kind::kWriteTagHi;
      tagHi_ = event.value;
    }
    if (recording_) events_.push_back(event);
    return;  // runs on: the emulator's own TagLo/TagHi are never read
  }

  if (reg == kConfigRegister) {
    event.kind = CoprocessorEvent::Kind::kReadConfig;
    event.value = config_;
  } else if (reg == kTagLoRegister) {
    event.kind = CoprocessorEvent::Kind::kReadTagLo;
    event.value = tagLo_;
  } else {
    event.kind = CoprocessorEvent::Kind::kReadTagHi;
    event.value = tagHi_;
  }
  if (recording_) events_.push_back(event);
  const u8* before = hostPointer(address - 4, 4);
  if (before != nullptr && hasDelaySlot(load(before))) {
    Fault fault;
    fault.kind = Fault::Kind::kOther;
    fault.address = address;
    fault.pc = address;
    fault.pcExact = true;
    fault.detail = "watched move from coprocessor 0 in a branch delay slot (the model cannot "
                   "step over it there)";
    noteFault(fault);
    return;
  }
  if (rt(word) != 0) writeRegister(target, event.value);
  stepOver(address);
}

void Emulator::stepOver(u32 address) {
  writeRegister(UC_MIPS_REG_PC, address + 4);
  // The rest of this block runs again as a block of its own and is counted there.
  if (counting_ && address >= blockStart_ && address - blockStart_ < blockSize_) {
    instructionCount_ -= (blockStart_ + blockSize_ - (address + 4)) / 4;
  }
}

}  // namespace model
