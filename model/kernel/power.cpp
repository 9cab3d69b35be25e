// The power service's thread and its suspend cycle.
#include "model/kernel/power.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/devices/edram_copy.h"
#include "model/fail.h"
#include "model/memory/memory.h"
#include "model/kernel/kernel_records_restore.h"
#include "model/kernel/partitions.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/suspend_events.h"
#include "model/kernel/suspend_operation.h"
#include "platform/address.h"
#include "platform/memory_map.h"

namespace model {
namespace {

// The names the handlers are given with each event.
constexpr const char* kSuspendEventName = "suspend";
constexpr const char* kResumeEventName = "resume";
constexpr u32 kEventNameBytes = 16;
// More records than any console registers: a list longer than this loops.
constexpr u32 kMostHandlers = 512;

std::string holdText(u32 reasons) {
  std::string text;
  auto add = [&](u32 bit, const char* what) {
    if ((reasons & bit) == 0) return;
    if (!text.empty()) text += ", ";
    text += what;
  };
  add(kHeldByPowerLock, "a power lock");
  add(kHeldByVolatileLock, "the volatile memory's lock");
  add(kHeldByPowerCallback, "a busy power callback");
  add(kHeldByBusyHandler, "a handler busy at 0x402");
  return text;
}

std::string kindText(const PowerEvent& event) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08x", event.code);
  switch (event.kind) {
    case PowerEventKind::kSuspendRequested: return "suspend requested";
    case PowerEventKind::kUserSuspend: return "user suspend";
    case PowerEventKind::kSystemEvent: return std::string("event ") + code;
    case PowerEventKind::kQueryRefused: return std::string("query refused by the handler at ") + code;
    case PowerEventKind::kHeldUp: return "held up by " + holdText(event.code);
    case PowerEventKind::kFrozen: return "frozen, the volatile memory locked";
    case PowerEventKind::kVolatileMemoryReleased: return "the volatile memory released";
    case PowerEventKind::kHookCalled: return std::string("hook called at ") + code;
    case PowerEventKind::kScratchpadSaved: return "scratchpad saved";
    case PowerEventKind::kAsleep: return "asleep";
    case PowerEventKind::kWokenByAlarm: return "woken by the alarm";
    case PowerEventKind::kWokenBySwitch: return "woken by the power switch";
    case PowerEventKind::kScratchpadRestored: return "scratchpad restored";
    case PowerEventKind::kStandby: return "standby";
  }
  return "?";
}

platform::SysEventHandler* recordAt(Memory& memory, ConsoleAddress address) {
  return reinterpret_cast<platform::SysEventHandler*>(memory.bytes(address, sizeof(platform::SysEventHandler)));
}

// What the power-off leaves in the scratchpad: nothing of what it held.
void loseScratchpad(Memory& memory) {
  u8* bytes = memory.bytes(platform::kScratchpad, platform::kScratchpadSize);
  u32 seed = 0x5c7a7c4du;
  for (u32 i = 0; i < platform::kScratchpadSize; i += 4) {
    seed = seed * 1664525u + 1013904223u;
    std::memcpy(bytes + i, &seed, 4);
  }
}

}  // namespace

std::string describe(const PowerEvent& event) {
  return std::to_string(event.time) + " us " + kindText(event);
}

Power::Power(Console& console) : console_(console) {
  Memory& memory = console_.memory();
  suspendName_ = memory.reserve(kEventNameBytes, 4, "suspend event name");
  memory.writeString(suspendName_, kSuspendEventName);
  resumeName_ = memory.reserve(kEventNameBytes, 4, "resume event name");
  memory.writeString(resumeName_, kResumeEventName);
  resultWord_ = memory.reserve(4, 4, "system event result");
  handlerHead_ = memory.reserve(4, 4, "system event handler list");
  scratchpadCopy_ = memory.reserve(platform::kScratchpadSize, 64, "power service resume area: scratchpad");
  operation_ = std::make_unique<SuspendOperation>(memory);

  Scheduler& scheduler = console_.scheduler();
  thread_ = scheduler.createThread("ScePowerService", kPowerServicePriority, 0,
                                   [this] { return serviceMain(); }, kPowerServiceStackSize);
  if (thread_ < 0 || scheduler.startThread(thread_) < 0) fail("the power service's thread cannot start");
}

Power::~Power() = default;

void Power::record(PowerEventKind kind, u32 code) {
  events_.push_back({console_.scheduler().now(), kind, code});
}

std::string Power::eventLog() const {
  std::string text;
  for (const PowerEvent& event : events_) text += describe(event) + "\n";
  return text;
}

int Power::serviceMain() {
  Scheduler& scheduler = console_.scheduler();
  for (;;) {
    if (pending_ && scheduler.now() >= startAt_) {
      pending_ = false;
      runSuspendCycle();
      continue;
    }
    ModelWait wait;
    if (pending_) {
      wait.what = "the start of a requested suspend";
      wait.until = startAt_;
    } else {
      wait.what = "a suspend request";
      wait.idle = true;
    }
    scheduler.wait(wait, "the power service");
  }
}

s32 Power::beginSuspend(PowerEventKind origin) {
  if (standby_) return error::kPowerOff;
  record(origin);
  // Before the freeze the cycle under way serves this request too; one
  // already waiting to start serves it as well.
  if (pending_ || (inCycle_ && !pastFreeze_)) return 0;
  Scheduler& scheduler = console_.scheduler();
  pending_ = true;
  startAt_ = scheduler.now() + kSuspendStartDelayUs;
  // The service thread waits idle for a request (or has not yet run, and then
  // sees pending_ first); in a cycle it looks at pending_ when the cycle ends.
  if (!inCycle_) scheduler.setWaitDeadline(thread_, startAt_);
  return 0;
}

s32 Power::requestSuspend() { return beginSuspend(PowerEventKind::kSuspendRequested); }

s32 Power::userSuspend() { return beginSuspend(PowerEventKind::kUserSuspend); }

void Power::pressPowerSwitch() {
  if (standby_) return;
  if (asleep_) {
    console_.scheduler().release(thread_);
    return;
  }
  userSuspend();
}

s32 Power::requestStandby() {
  if (standby_) return 0;
  standby_ = true;
  record(PowerEventKind::kStandby);
  console_.scheduler().powerOff();
  return 0;
}

std::optional<u64> Power::alarmWakeTime() {
  if (!alarmTick_) return std::nullopt;
  const u64 nowTick = currentTick();
  if (*alarmTick_ <= nowTick) {
    alarmTick_.reset();  // the clock has passed it: it can never match
    return std::nullopt;
  }
  return console_.scheduler().now() + (*alarmTick_ - nowTick);
}

void Power::spend(u64 microseconds, const char* what) {
  if (microseconds == 0) return;
  ModelWait work;
  work.what = what;
  work.until = console_.scheduler().now() + microseconds;
  work.whileHeld = true;
  console_.scheduler().wait(work, "the power service at work");
}

void Power::runSuspendCycle() {
  Scheduler& scheduler = console_.scheduler();
  Partitions& partitions = console_.partitions();
  Memory& memory = console_.memory();
  // Nothing else runs while the power service dispatches, and from the freeze
  // to the end of the resume; only the loops let the others run between rounds.
  scheduler.holdSwitches();
  inCycle_ = true;
  pastFreeze_ = false;
  ++suspends_;

  const Answers query = dispatch(suspend_event::kQuery);
  if (query.anyBelowZero) {
    record(PowerEventKind::kQueryRefused, query.firstBelowZero);
    dispatch(suspend_event::kQueryCancelled);
    inCycle_ = false;
    scheduler.releaseSwitches();
    return;
  }
  dispatchRange(suspend_event::kPhase2First, suspend_event::kPhase2Last);
  for (PowerCallback& callback : callbacks_) {
    callback.busy = true;
    if (callback.notify) callback.notify();
  }
  dispatch(suspend_event::kPhase1Start);
  runPhaseOneLoop();

  pastFreeze_ = true;
  partitions.lockVolatileForSuspend();
  record(PowerEventKind::kFrozen);
  dispatch(suspend_event::kFreeze);
  dispatchRange(suspend_event::kPhase0First, suspend_event::kPhase0Last);
  spend(kPhase0Us, "the phase-0 copies");

  // The hooked function runs here, after the last phase-0 event, where the
  // console goes on to save the scratchpad and power off: only from this
  // point does main memory hold the video memory's copy (0x4003) and the top
  // 4 MiB of the upper memory the Media Engine's (0x4005), so an image taken
  // here holds the whole machine. A load goes on from this same point of the
  // saved system's suspend, and its resume (0x10005) brings the saved video
  // memory and Media Engine back; whatever the routines leave in video memory
  // meanwhile is overwritten then.
  if (hookFunction_ != 0) {
    record(PowerEventKind::kHookCalled, hookFunction_);
    // A bench that counts already keeps its count.
    Cpu& cpu = console_.cpu();
    const bool counting = cpu.countingInstructions();
    cpu.countInstructions(true);
    const u64 before = cpu.instructionCount();
    scheduler.markBeforeHookedCall();
    const u32 answer = operation_->call(hookFunction_, hookArgument_, suspends_);
    // A load goes on here with the saved moment's memory: the threads and
    // semaphores become what their restored records say.
    scheduler.reconcileAfterHookedCall();
    if (answer != SuspendOperation::kCompleted) {
      fail("the power service's suspend operation did not come back through its own return (v0 " +
           std::to_string(answer) + ")");
    }
    checkedOperations_.push_back(operation_->valuesInMemory());
    // After a load memory holds the saved moment: the kernel's records too.
    restoreKernelRecordsFromMemory(console_);
    // The power service's own instructions are in the steps' figures.
    const u64 executed = cpu.instructionCount() - before - operation_->ownInstructions();
    cpu.countInstructions(counting);
    const double seconds = static_cast<double>(executed) * kRoutineClocksPerInstruction / kCpuClockHz;
    spend(static_cast<u64>(std::llround(seconds * 1e6)), "the hooked function's code");
  }

  // The scratchpad is not main memory: it goes to the resume area (in kernel
  // memory) before the power-off, and what the hooked function left in it is
  // what comes back.
  std::memcpy(memory.bytes(scratchpadCopy_, platform::kScratchpadSize),
              memory.bytes(platform::kScratchpad, platform::kScratchpadSize), platform::kScratchpadSize);
  record(PowerEventKind::kScratchpadSaved);
  spend(kPowerOffUs, "the power-off");

  asleep_ = true;
  scheduler.setConsoleAsleep(true);
  record(PowerEventKind::kAsleep);
  ModelWait sleep;
  sleep.what = "the console asleep";
  sleep.until = alarmWakeTime();
  sleep.whileHeld = true;
  if (scheduler.wait(sleep, "the suspended console") == WaitEnd::kTimeReached) {
    alarmTick_.reset();
    record(PowerEventKind::kWokenByAlarm);
  } else {
    record(PowerEventKind::kWokenBySwitch);
  }
  lastWake_ = scheduler.now();
  asleep_ = false;
  scheduler.setConsoleAsleep(false);
  // Powered again, the video memory and the scratchpad hold nothing of what
  // they held.
  loseVideoMemory(console_);
  loseScratchpad(memory);
  spend(kWakeUpUs, "the wake-up");

  std::memcpy(memory.bytes(platform::kScratchpad, platform::kScratchpadSize),
              memory.bytes(scratchpadCopy_, platform::kScratchpadSize), platform::kScratchpadSize);
  record(PowerEventKind::kScratchpadRestored);
  dispatchRange(suspend_event::kResumeFirst, suspend_event::kResumeLast);
  dispatch(suspend_event::kMelt);
  partitions.unlockVolatileAfterResume();
  record(PowerEventKind::kVolatileMemoryReleased);
  dispatchRange(suspend_event::kResumeLateFirst, suspend_event::kResumeLateBusy - 1);
  runBusyResumeLoop();
  dispatch(suspend_event::kResumeComplete);
  inCycle_ = false;
  pastFreeze_ = false;
  scheduler.releaseSwitches();
}

u32 Power::holdReasons(bool busyHandler) const {
  u32 reasons = 0;
  if (powerLocks_ > 0) reasons |= kHeldByPowerLock;
  if (console_.partitions().volatileHolder() != VolatileHolder::None) reasons |= kHeldByVolatileLock;
  for (const PowerCallback& callback : callbacks_) {
    if (callback.busy) reasons |= kHeldByPowerCallback;
  }
  if (busyHandler) reasons |= kHeldByBusyHandler;
  return reasons;
}

void Power::runPhaseOneLoop() {
  Scheduler& scheduler = console_.scheduler();
  u32 shown = 0;
  for (;;) {
    dispatch(suspend_event::kPhase1Round);
    const bool busy = dispatch(suspend_event::kPhase1Busy).anyBelowZero;
    const u32 reasons = holdReasons(busy);
    if (reasons == 0) return;
    // One line each time what holds it changes, not one a round.
    if (reasons != shown) record(PowerEventKind::kHeldUp, reasons);
    shown = reasons;
    scheduler.releaseSwitches();
    ModelWait round;
    round.what = "the next round of the suspend's phase-1 loop";
    round.until = scheduler.now() + kPhase1RoundUs;
    scheduler.wait(round, "the suspend's phase-1 loop");
    scheduler.holdSwitches();
  }
}

void Power::runBusyResumeLoop() {
  Scheduler& scheduler = console_.scheduler();
  while (dispatch(suspend_event::kResumeLateBusy).anyBelowZero) {
    scheduler.releaseSwitches();
    ModelWait round;
    round.what = "the next round of the resume's busy loop";
    round.until = scheduler.now() + kPhase1RoundUs;
    scheduler.wait(round, "the resume's busy loop");
    scheduler.holdSwitches();
  }
}

void Power::dispatchRange(u32 first, u32 last) {
  if (first <= last) {
    for (u32 event = first; event <= last; ++event) dispatch(event);
  } else {
    for (u32 event = first; event >= last; --event) dispatch(event);
  }
}

Power::Answers Power::dispatch(u32 event) {
  record(PowerEventKind::kSystemEvent, event);
  Memory& memory = console_.memory();
  const ConsoleAddress name = event < suspend_event::kResumeFirst ? suspendName_ : resumeName_;
  Answers answers;
  ConsoleAddress at = memory.read32(handlerHead_);
  for (u32 walked = 0; at != 0; ++walked) {
    if (walked == kMostHandlers) fail("the system event handler list loops");
    platform::SysEventHandler handler;
    std::memcpy(&handler, recordAt(memory, at), sizeof handler);
    // Taken before the call: a handler may unregister itself.
    const ConsoleAddress next = handler.next;
    if ((event & handler.typeMask) != 0 && handler.handler != 0) {
      memory.write32(resultWord_, 0);
      const s32 answer = static_cast<s32>(platform::callCode(handler.handler, event, name, u32{0}, resultWord_));
      if (answer < 0 && !answers.anyBelowZero) {
        answers.anyBelowZero = true;
        answers.firstBelowZero = at;
      }
    }
    at = next;
  }
  if (eventObserver_) eventObserver_(event);
  return answers;
}

s32 Power::registerHandler(platform::SysEventHandler* handler) {
  if (handler == nullptr) return error::kInvalidPointer;
  Memory& memory = console_.memory();
  const ConsoleAddress address = memory.addressOf(handler);
  if (handler->size != static_cast<s32>(sizeof(platform::SysEventHandler))) {
    return error::kHandlerRecordSize;
  }
  u32 walked = 0;
  for (ConsoleAddress at = memory.read32(handlerHead_); at != 0; at = recordAt(memory, at)->next) {
    if ((at & platform::kPhysicalMask) == (address & platform::kPhysicalMask)) return error::kHandlerRegistered;
    if (++walked == kMostHandlers) fail("the system event handler list loops");
  }
  handler->next = memory.read32(handlerHead_);
  memory.write32(handlerHead_, address);
  return 0;
}

s32 Power::unregisterHandler(platform::SysEventHandler* handler) {
  if (handler == nullptr) return error::kInvalidPointer;
  Memory& memory = console_.memory();
  const u32 physical = memory.addressOf(handler) & platform::kPhysicalMask;
  ConsoleAddress link = handlerHead_;  // the word that points at the record
  u32 walked = 0;
  for (ConsoleAddress at = memory.read32(link); at != 0; at = memory.read32(link)) {
    if ((at & platform::kPhysicalMask) == physical) {
      memory.write32(link, recordAt(memory, at)->next);
      handler->next = 0;
      return 0;
    }
    link = at + static_cast<u32>(__builtin_offsetof(platform::SysEventHandler, next));
    if (++walked == kMostHandlers) fail("the system event handler list loops");
  }
  return error::kHandlerUnknown;
}

void Power::checkHandlerList() {
  Memory& memory = console_.memory();
  u32 walked = 0;
  for (ConsoleAddress at = memory.read32(handlerHead_); at != 0; at = recordAt(memory, at)->next) {
    char where[64];
    std::snprintf(where, sizeof where, "the system event handler record at 0x%08x", at);
    const u32 physical = at & platform::kPhysicalMask;
    if ((physical & 3) != 0 || physical < (platform::kMainMemory & platform::kPhysicalMask) ||
        physical - (platform::kMainMemory & platform::kPhysicalMask) > platform::kMainMemorySize - sizeof(platform::SysEventHandler)) {
      fail(std::string(where) + " is not in main memory");
    }
    if (recordAt(memory, at)->size != static_cast<s32>(sizeof(platform::SysEventHandler))) {
      fail(std::string(where) + " has the size word " + std::to_string(recordAt(memory, at)->size));
    }
    if (++walked == kMostHandlers) fail("the system event handler list loops");
  }
}

s32 Power::lockPower() {
  ++powerLocks_;
  return 0;
}

s32 Power::unlockPower() {
  if (powerLocks_ == 0) return error::kPowerNotLocked;
  --powerLocks_;
  return 0;
}

s32 Power::registerPowerCallback(const std::string& name, std::function<void()> notify) {
  callbacks_.push_back({name, std::move(notify), false});
  return static_cast<s32>(callbacks_.size() - 1);
}

void Power::powerCallbackDone(s32 callback) {
  if (callback < 0 || static_cast<usize>(callback) >= callbacks_.size()) fail("no such power callback");
  callbacks_[static_cast<usize>(callback)].busy = false;
}

void Power::setHookableFunction(CodeAddress function, ConsoleAddress argumentRecord) {
  hookFunction_ = function;
  hookArgument_ = argumentRecord;
}

u64 Power::currentTick() const { return console_.config().bootTick + console_.scheduler().now(); }

s32 Power::setAlarm(const u64* tick) {
  if (tick == nullptr) {
    alarmTick_.reset();
  } else {
    alarmTick_ = *tick;
  }
  // Set or cleared while the console sleeps (from the scenario): the sleep
  // now ends at the new time.
  if (asleep_) console_.scheduler().setWaitDeadline(thread_, alarmWakeTime());
  return 0;
}

}  // namespace model
