// The power service's thread and its suspend cycle.
#include "model/kernel/power.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "model/console.h"
#include "model/devices/edram_copy.h"
#include "model/fail.h"
#include "model/memory/memory.h"
#include "model/kernel/partitions.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/suspend_events.h"
#include "platform/address.h"

namespace model {
namespace {

// The names the handlers are given with each event.
constexpr const char* kSuspendEventName = "suspend";
constexpr const char* kResumeEventName = "resume";
constexpr u32 kEventNameBytes = 16;

const char* holderName(u32 holder) {
  switch (static_cast<VolatileHolder>(holder)) {
    case VolatileHolder::None: return "nobody";
    case VolatileHolder::Module: return "a module";
    case VolatileHolder::Game: return "the game";
    case VolatileHolder::PowerService: return "the power service";
  }
  return "?";
}

std::string kindText(const PowerEvent& event) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08x", event.code);
  switch (event.kind) {
    case PowerEventKind::kSuspendRequested: return "suspend requested";
    case PowerEventKind::kUserSuspend: return "user suspend";
    case PowerEventKind::kSystemEvent: return std::string("event ") + code;
    case PowerEventKind::kWaitingForVolatileMemory:
      return std::string("waiting: the volatile memory is locked by ") + holderName(event.code);
    case PowerEventKind::kFrozen: return "frozen, the volatile memory locked";
    case PowerEventKind::kVolatileMemoryReleased: return "the volatile memory released";
    case PowerEventKind::kHookCalled: return std::string("hook called at ") + code;
    case PowerEventKind::kAsleep: return "asleep";
    case PowerEventKind::kWokenByAlarm: return "woken by the alarm";
    case PowerEventKind::kWokenBySwitch: return "woken by the power switch";
    case PowerEventKind::kStandby: return "standby";
  }
  return "?";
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
  if (pending_ || inCycle_) return error::kSuspendBusy;
  Scheduler& scheduler = console_.scheduler();
  pending_ = true;
  startAt_ = scheduler.now() + kSuspendStartDelayUs;
  record(origin);
  // The service thread waits idle for a request (or has not yet run, and then
  // sees pending_ first).
  scheduler.setWaitDeadline(thread_, startAt_);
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

void Power::runSuspendCycle() {
  Scheduler& scheduler = console_.scheduler();
  Partitions& partitions = console_.partitions();
  // Nothing else runs while the power service dispatches, and from the freeze
  // to the end of the resume; only the phase-1 loop lets the others run while
  // it waits.
  scheduler.holdSwitches();
  inCycle_ = true;
  ++suspends_;

  dispatch(suspend_event::kQuery);
  dispatchRange(suspend_event::kPhase2First, suspend_event::kPhase2Last);
  waitForTheVolatileMemory();
  dispatchRange(suspend_event::kPhase1First, suspend_event::kPhase1Last);
  partitions.lockVolatileForSuspend();
  record(PowerEventKind::kFrozen);
  dispatchRange(suspend_event::kPhase0First, suspend_event::kPhase0Last);

  // The hooked function runs here, after the last phase-0 event, where the
  // console goes on to write back the caches and power off: only from this
  // point does main memory hold the video memory's copy (0x4003) and the top
  // 4 MiB of the upper memory the Media Engine's (0x4005), so an image taken
  // here holds the whole machine. A load goes on from this same point of the
  // saved system's suspend, and its resume (0x10005) brings the saved video
  // memory and Media Engine back; whatever the routines leave in video memory
  // meanwhile is overwritten then.
  if (hookFunction_ != 0) {
    record(PowerEventKind::kHookCalled, hookFunction_);
    platform::callCode(hookFunction_, hookArgument_);
  }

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
  asleep_ = false;
  scheduler.setConsoleAsleep(false);
  // Powered again, the video memory holds nothing of what it held.
  loseVideoMemory(console_);

  dispatchRange(suspend_event::kResumeFirst, suspend_event::kResumeLast);
  partitions.unlockVolatileAfterResume();
  record(PowerEventKind::kVolatileMemoryReleased);
  dispatch(suspend_event::kResumeComplete);
  inCycle_ = false;
  scheduler.releaseSwitches();
}

void Power::waitForTheVolatileMemory() {
  Scheduler& scheduler = console_.scheduler();
  Partitions& partitions = console_.partitions();
  if (partitions.volatileHolder() == VolatileHolder::None) return;
  record(PowerEventKind::kWaitingForVolatileMemory, static_cast<u32>(partitions.volatileHolder()));
  scheduler.releaseSwitches();
  while (partitions.volatileHolder() != VolatileHolder::None) {
    ModelWait poll;
    poll.what = "the volatile memory's lock";
    poll.until = scheduler.now() + kVolatileLockPollUs;
    scheduler.wait(poll, "the suspend's phase-1 loop");
  }
  scheduler.holdSwitches();
}

void Power::dispatchRange(u32 first, u32 last) {
  if (first <= last) {
    for (u32 event = first; event <= last; ++event) dispatch(event);
  } else {
    for (u32 event = first; event >= last; --event) dispatch(event);
  }
}

void Power::dispatch(u32 event) {
  record(PowerEventKind::kSystemEvent, event);
  Memory& memory = console_.memory();
  const ConsoleAddress name = event < suspend_event::kResumeFirst ? suspendName_ : resumeName_;
  // A handler may register or unregister others; this dispatch keeps its list.
  const std::vector<ConsoleAddress> handlers = handlers_;
  for (const ConsoleAddress address : handlers) {
    platform::SysEventHandler handler;
    std::memcpy(&handler, memory.bytes(address, sizeof handler), sizeof handler);
    if ((event & handler.typeMask) == 0 || handler.handler == 0) continue;
    memory.write32(resultWord_, 0);
    platform::callCode(handler.handler, event, name, u32{0}, resultWord_);
  }
  if (eventObserver_) eventObserver_(event);
}

s32 Power::registerHandler(platform::SysEventHandler* handler) {
  if (handler == nullptr) return error::kInvalidPointer;
  const ConsoleAddress address = console_.memory().addressOf(handler);
  if (handler->size != static_cast<s32>(sizeof(platform::SysEventHandler))) {
    return error::kHandlerRecordSize;
  }
  if (std::find(handlers_.begin(), handlers_.end(), address) != handlers_.end()) {
    return error::kHandlerRegistered;
  }
  handlers_.push_back(address);
  return 0;
}

s32 Power::unregisterHandler(platform::SysEventHandler* handler) {
  if (handler == nullptr) return error::kInvalidPointer;
  const ConsoleAddress address = console_.memory().addressOf(handler);
  const auto it = std::find(handlers_.begin(), handlers_.end(), address);
  if (it == handlers_.end()) return error::kHandlerUnknown;
  handlers_.erase(it);
  return 0;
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
