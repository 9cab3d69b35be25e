// The power service, the system events and the real-time clock with its alarm.
//
// A suspend, asked for by scePowerRequestSuspend or by the user (the power
// switch), is carried out by the power service's own thread, a model thread of
// high priority: the request returns 0 at once, always (the console refuses
// nothing here: a suspend that does not happen shows only in what follows), and
// the suspend starts kSuspendStartDelayUs later, as soon as the running threads
// have settled. A request while a suspend is under way joins it until the
// freeze; after the freeze it is kept for a suspend of its own once this one
// has resumed. The cycle runs as the console's power service runs it (event
// codes in model/suspend_events.h; every dispatch walks the handler records
// from the newest to the oldest through their `next` links, and reaches those
// whose type mask shares a bit with the code):
//   1. the query 0x100 to every handler; when one answers below 0, the query is
//      cancelled (0x101) and there is no suspend and no resume at all;
//   2. the phase-2 events 0x200 to 0x202; the power callbacks are told the
//      console is suspending;
//   3. 0x400 once, then the phase-1 loop of kPhase1RoundUs rounds: each round
//      sends 0x401 and 0x402 first (0x401: the engine's wake alarm) and only
//      then looks at what holds the suspend up: a power lock, the
//      volatile-memory lock held by anyone, a power callback still busy, a
//      handler that answered 0x402 below 0 (busy, as a busy Media Engine does).
//      While anything does, the other threads run until the next round;
//   4. the freeze: the power service takes the volatile-memory lock and sends
//      0x1000; from here to the end of the resume nothing else runs;
//   5. the phase-0 events from 0x400F down to 0x4000: at 0x4005 the Media
//      Engine leaves its memory at 0x8BC00000 (model/media_engine.h), at
//      0x4003 the graphics driver copies the video memory into the volatile
//      memory (model/edram_copy.h);
//   6. the hookable power function with its argument record (see
//      setHookableFunction), when one is set, called by the power service's
//      suspend operation, machine code that keeps live values across the call
//      and checks them after it (model/kernel/suspend_operation.h); the
//      emulated code it runs takes console time by its instruction count
//      (kRoutineClocksPerInstruction);
//   7. the scratchpad copied into the power service's resume area in kernel
//      memory (the timers' and interrupt controller's registers are saved
//      there too on the console; the model has none to save);
//   8. sleep: the clock jumps to the alarm when one is set ahead of it (the
//      alarm is then cleared), or the console stays asleep until the scenario
//      presses the power switch; the video memory and the scratchpad wake
//      holding noise;
//   9. the scratchpad back from the resume area, the resume events 0x10000 up
//      to 0x1000F (0x10005: video memory and the Media Engine back from their
//      copies), melt 0x40000, the volatile-memory lock given back, then
//      0x100000 to 0x100002 (0x100002 repeated each round while a handler
//      answers it below 0, the threads running meanwhile), then 0x400000.
// The steps take the console time below. Every step lands in the event log
// with its time.
//
// Power locks (scePowerLock) and power callbacks are kept here as the game and
// other plug-ins use them: the model's game and tests take them.
//
// Standby (scePowerRequestStandby) turns the console off for good: no thread
// runs again and runs only let the clock go on.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/records.h"
#include "platform/types.h"

namespace model {

class Console;
class SuspendOperation;

// The power service's thread: above every module thread, so that a suspend
// whose time has come runs before anything else.
inline constexpr s32 kPowerServicePriority = 8;
// Room for code that runs on the emulated CPU during the suspend.
inline constexpr u32 kPowerServiceStackSize = 0x4000;
// How long after a request the suspend starts.
inline constexpr u64 kSuspendStartDelayUs = 1000;
// One round of the phase-1 loop (and of the busy loop at 0x100002).
inline constexpr u64 kPhase1RoundUs = 10000;
// The clock's ticks are microseconds.
inline constexpr u64 kTicksPerSecond = 1'000'000;

// Console time of the suspend's own steps. Assumed figures (nothing public
// times them); they keep a suspend and a resume from being instantaneous.
// Phase 0: the graphics driver copies 4 MiB of video memory over the bus
// (about 0.3 GB/s) and the Media Engine its 4 MiB: about 30 ms in all.
inline constexpr u64 kPhase0Us = 30'000;
// From the hooked function's return to sleep: cache write-back, the last
// handlers, the system controller's power-off.
inline constexpr u64 kPowerOffUs = 20'000;
// From the wake-up to the first resume event: the system controller powers
// the CPU and memory up and the resume path runs.
inline constexpr u64 kWakeUpUs = 50'000;
// The emulated code of the hooked function (the engine's routines) at the
// console's 333 MHz, at the clocks an instruction the bench's cost model gives
// the routines over its captures, cache line fills and waits included
// (bench/suspend, make bench: about 1.4 to 1.6 for the snapshot, 2.0 to 2.3
// for the restore).
inline constexpr double kCpuClockHz = 333e6;
inline constexpr double kRoutineClocksPerInstruction = 2.0;

enum class PowerEventKind {
  kSuspendRequested,  // scePowerRequestSuspend
  kUserSuspend,       // the user's own suspend (the power switch)
  kSystemEvent,       // a dispatch; code = the event
  kQueryRefused,      // a handler answered the query below 0; code = its record
  kHeldUp,            // the phase-1 loop goes another round; code = HoldReason bits
  kFrozen,            // the power service took the volatile-memory lock
  kHookCalled,        // the hookable function was called; code = its address
  kScratchpadSaved,   // the scratchpad copied to the resume area
  kAsleep,            // the console went to sleep
  kWokenByAlarm,
  kWokenBySwitch,
  kScratchpadRestored,
  kVolatileMemoryReleased,  // the power service gave the lock back
  kStandby,           // scePowerRequestStandby
};

// What held the phase-1 loop up in a round (bits of kHeldUp's code).
enum HoldReason : u32 {
  kHeldByPowerLock = 0x1,
  kHeldByVolatileLock = 0x2,
  kHeldByPowerCallback = 0x4,
  kHeldByBusyHandler = 0x8,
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
  // Always 0 (kPowerOff in standby, where no caller runs).
  s32 requestSuspend();
  // Turns the console off; a simulated caller never returns from it.
  s32 requestStandby();
  // The record must lie in simulated memory, as the kernel keeps it there. It
  // goes to the front of the list, which lives in the records' `next` fields
  // and a head word in kernel memory: a restore brings back the saved list.
  s32 registerHandler(platform::SysEventHandler* handler);
  s32 unregisterHandler(platform::SysEventHandler* handler);
  // After a restore of memory: the list is the saved one, read from the head
  // word at each dispatch, so nothing on the host is rebuilt; each record is
  // checked here (in main memory, its size word, no loop) so that a damaged
  // list ends the run naming the record at the restore, not at some later
  // event.
  void checkHandlerList();
  // The real-time clock: config().bootTick + the virtual clock.
  u64 currentTick() const;
  // Null clears the alarm. An alarm that is not ahead of the clock when the
  // console goes to sleep does not wake it (and is dropped then).
  s32 setAlarm(const u64* tick);
  // scePowerLock / scePowerUnlock: while any lock is held no suspend passes
  // the phase-1 loop. Unlock below zero is refused.
  s32 lockPower();
  s32 unlockPower();
  s32 powerLocks() const { return powerLocks_; }
  // A power callback: told at phase 2 (notify runs in the power service's
  // thread and must not block), it holds the suspend up until its owner calls
  // powerCallbackDone, as a callback does until its thread has run it.
  s32 registerPowerCallback(const std::string& name, std::function<void()> notify);
  void powerCallbackDone(s32 callback);

  // ---- The scenario's side --------------------------------------------------
  // The function the power service's suspend operation calls in step 6 with
  // (argumentRecord); 0 leaves the step out.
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
  // A suspend has been asked for and has not yet completed its resume (or
  // been cancelled).
  bool suspending() const { return pending_ || inCycle_; }
  // Suspend cycles begun since boot (a cancelled query counts).
  u32 suspendCount() const { return suspends_; }
  // One entry per hooked call whose suspend operation came back with every
  // value checked: the number of the suspend whose values it checked (the
  // suspend's own after a save, the saved suspend's after a load).
  const std::vector<u32>& checkedOperations() const { return checkedOperations_; }
  // When the console last woke (the clock at the wake-up), if it ever slept.
  std::optional<u64> lastWake() const { return lastWake_; }
  const std::vector<PowerEvent>& events() const { return events_; }
  std::string eventLog() const;
  SceUID serviceThread() const { return thread_; }
  // The resume area's copy of the scratchpad.
  ConsoleAddress scratchpadResumeArea() const { return scratchpadCopy_; }
  // Called after each system event's dispatch, with nothing else running:
  // tests look at memory there (the video memory just copied, just back).
  void setEventObserver(std::function<void(u32 event)> observer) { eventObserver_ = std::move(observer); }

 private:
  struct Answers {
    bool anyBelowZero = false;
    ConsoleAddress firstBelowZero = 0;
  };
  struct PowerCallback {
    std::string name;
    std::function<void()> notify;
    bool busy = false;
  };
  int serviceMain();
  void runSuspendCycle();
  void runPhaseOneLoop();
  void runBusyResumeLoop();
  u32 holdReasons(bool busyHandler) const;
  Answers dispatch(u32 event);
  void dispatchRange(u32 first, u32 last);
  void spend(u64 microseconds, const char* what);
  s32 beginSuspend(PowerEventKind origin);
  std::optional<u64> alarmWakeTime();
  void record(PowerEventKind kind, u32 code = 0);

  Console& console_;
  SceUID thread_ = 0;
  ConsoleAddress handlerHead_ = 0;  // the newest record, in kernel memory
  CodeAddress hookFunction_ = 0;
  ConsoleAddress hookArgument_ = 0;
  std::optional<u64> alarmTick_;
  std::optional<u64> lastWake_;
  bool pending_ = false;
  u64 startAt_ = 0;
  bool inCycle_ = false;
  bool pastFreeze_ = false;
  bool asleep_ = false;
  bool standby_ = false;
  u32 suspends_ = 0;
  s32 powerLocks_ = 0;
  std::vector<PowerCallback> callbacks_;
  std::vector<PowerEvent> events_;
  std::function<void(u32)> eventObserver_;
  ConsoleAddress suspendName_ = 0;
  ConsoleAddress resumeName_ = 0;
  ConsoleAddress resultWord_ = 0;
  ConsoleAddress scratchpadCopy_ = 0;
  std::unique_ptr<SuspendOperation> operation_;
  std::vector<u32> checkedOperations_;
};

}  // namespace model
