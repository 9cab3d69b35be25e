// The power service, the system events and the real-time clock with its alarm.
//
// A suspend, asked for by scePowerRequestSuspend or by the user (the power
// switch), is carried out by the power service's own thread, a model thread of
// high priority: the request returns at once and the suspend starts
// kSuspendStartDelayUs later, that is as soon as the running threads have
// settled. It runs as the console's power service runs it (the event codes are
// in model/kernel/suspend_events.h; each dispatch reaches every registered handler
// whose type mask shares a bit with the code, in registration order):
//   1. the query event 0x100 and the phase-2 events 0x200 to 0x202;
//   2. the phase-1 loop: while anyone else holds the volatile-memory lock the
//      suspend waits, looking again every kVolatileLockPollUs with the other
//      threads running (the console does not suspend over it); then the
//      phase-1 events 0x400 to 0x402 (0x401: the engine's wake alarm);
//   3. the freeze: the power service takes the volatile-memory lock itself;
//      from here to the end nothing else runs;
//   4. the phase-0 events from 0x400F down to 0x4000: at 0x4005 the Media
//      Engine leaves its memory at 0x8BC00000 (model/devices/media_engine.h), at
//      0x4003 the graphics driver copies the video memory into the volatile
//      memory (model/devices/edram_copy.h);
//   5. the hookable power function with its argument record (see
//      setHookableFunction), when one is set;
//   6. sleep: the clock jumps to the alarm when one is set ahead of it (the
//      alarm is then cleared), or the console stays asleep until the scenario
//      presses the power switch; the video memory wakes holding noise;
//   7. the resume events 0x10000 up to 0x1000F (0x10005: video memory and the
//      Media Engine back from their copies), the volatile-memory lock given
//      back, then 0x400000.
// Every step lands in the event log with its time.
//
// Standby (scePowerRequestStandby) turns the console off for good: no thread
// runs again and runs only let the clock go on.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/records.h"
#include "platform/types.h"

namespace model {

class Console;

// The power service's thread: above every module thread, so that a suspend
// whose time has come runs before anything else.
inline constexpr s32 kPowerServicePriority = 8;
// Room for code that runs on the emulated CPU during the suspend.
inline constexpr u32 kPowerServiceStackSize = 0x4000;
// How long after a request the suspend starts.
inline constexpr u64 kSuspendStartDelayUs = 1000;
// How often the phase-1 loop looks again at a volatile-memory lock held by
// someone else.
inline constexpr u64 kVolatileLockPollUs = 10000;
// The clock's ticks are microseconds.
inline constexpr u64 kTicksPerSecond = 1'000'000;

enum class PowerEventKind {
  kSuspendRequested,  // scePowerRequestSuspend
  kUserSuspend,       // the user's own suspend (the power switch)
  kSystemEvent,       // a dispatch; code = the event
  kWaitingForVolatileMemory,  // the phase-1 loop waits; code = the VolatileHolder
  kFrozen,            // the power service took the volatile-memory lock
  kHookCalled,        // the hookable function was called; code = its address
  kAsleep,            // the console went to sleep
  kWokenByAlarm,
  kWokenBySwitch,
  kVolatileMemoryReleased,  // the power service gave the lock back
  kStandby,           // scePowerRequestStandby
};

struct PowerEvent {
  u64 time;
  PowerEventKind kind;
  u32 code;
  bool operator==(const PowerEvent&) const = default;
};

// One line: the time, then what happened ("event 0x00000401").
std::string describe(const PowerEvent& event);

class Power {
 public:
  explicit Power(Console& console);
  ~Power();
  Power(const Power&) = delete;
  Power& operator=(const Power&) = delete;

  // ---- The kernel's side (scePower_driver, sceSysEventForKernel, sceRtc_driver)
  // 0, or kSuspendBusy while a suspend is asked for or under way, kPowerOff in standby.
  s32 requestSuspend();
  // Turns the console off; a simulated caller never returns from it.
  s32 requestStandby();
  // The record must lie in simulated memory, as the kernel keeps it there; it
  // is read afresh at every dispatch. Handlers are called in registration order.
  s32 registerHandler(platform::SysEventHandler* handler);
  s32 unregisterHandler(platform::SysEventHandler* handler);
  // The real-time clock: config().bootTick + the virtual clock.
  u64 currentTick() const;
  // Null clears the alarm. An alarm that is not ahead of the clock when the
  // console goes to sleep does not wake it (and is dropped then).
  s32 setAlarm(const u64* tick);

  // ---- The scenario's side --------------------------------------------------
  // The function the power service calls in step 2, with platform::callCode
  // (function, argumentRecord); 0 leaves the step out.
  void setHookableFunction(CodeAddress function, ConsoleAddress argumentRecord);
  CodeAddress hookableFunction() const { return hookFunction_; }
  // The user's own suspend: the same cycle, with no request behind it.
  s32 userSuspend();
  // Asleep: wakes the console. Awake: the user's own suspend. Standby: nothing.
  void pressPowerSwitch();

  // ---- Inspection -----------------------------------------------------------
  std::optional<u64> alarm() const { return alarmTick_; }
  bool asleep() const { return asleep_; }
  bool inStandby() const { return standby_; }
  // A suspend has been asked for and has not yet completed its resume.
  bool suspending() const { return pending_ || inCycle_; }
  // Suspend cycles begun since boot.
  u32 suspendCount() const { return suspends_; }
  const std::vector<PowerEvent>& events() const { return events_; }
  std::string eventLog() const;
  SceUID serviceThread() const { return thread_; }
  // Called after each system event's dispatch, with nothing else running:
  // tests look at memory there (the video memory just copied, just back).
  void setEventObserver(std::function<void(u32 event)> observer) { eventObserver_ = std::move(observer); }

 private:
  int serviceMain();
  void runSuspendCycle();
  void dispatch(u32 event);
  void dispatchRange(u32 first, u32 last);
  void waitForTheVolatileMemory();
  s32 beginSuspend(PowerEventKind origin);
  std::optional<u64> alarmWakeTime();
  void record(PowerEventKind kind, u32 code = 0);

  Console& console_;
  SceUID thread_ = 0;
  std::vector<ConsoleAddress> handlers_;
  CodeAddress hookFunction_ = 0;
  ConsoleAddress hookArgument_ = 0;
  std::optional<u64> alarmTick_;
  bool pending_ = false;
  u64 startAt_ = 0;
  bool inCycle_ = false;
  bool asleep_ = false;
  bool standby_ = false;
  u32 suspends_ = 0;
  std::vector<PowerEvent> events_;
  std::function<void(u32)> eventObserver_;
  ConsoleAddress suspendName_ = 0;
  ConsoleAddress resumeName_ = 0;
  ConsoleAddress resultWord_ = 0;
};

}  // namespace model
