// The kernel room: what the console's kernel keeps and does, with its records
// in simulated memory as the console keeps them. The scheduler (threads,
// semaphores, the virtual clock), the memory partitions and the volatile
// memory, the module registry with the PRX loader and the kernel libraries
// that emulated code links against, the kernel's log, the custom firmware's
// plug-in loader, and the power service with its system events. It uses the
// cpu, memory, io, devices and firmware rooms; only console.* and the game
// reach into it from above.
//
// The console's kernel objects on one simulated CPU: threads, semaphores and the
// virtual clock.
//
// What a thread or a semaphore is lives in its record in kernel memory, as on
// the console (scheduler_records.h): state, priority, wait, counts, stack,
// entry, and the registers of emulated code while it waits in a call of its
// own. The maps below only index the records; after a hooked call of the
// power service that restored memory they are rebuilt from them
// (scheduler_reconcile.cpp).
//
// Every simulated thread is a host thread, but exactly one of them runs at a
// time: a baton (one mutex, one condition variable per thread) passes between
// them. The highest-priority ready thread runs (a lower number first, first in
// first out among equals); switches happen only inside kernel calls, and a call
// that makes a thread of strictly higher priority ready (signal, wake-up,
// start, resume, priority change) switches to it at once. A thread made ready
// never preempts a running thread of the same priority. Whenever the running
// thread gives up the CPU the baton goes back to the run loop, which picks the
// next thread, so the interleaving depends on nothing but the scenario.
//
// The clock counts microseconds since boot and moves only when no thread is
// ready: it then jumps to the next timed event (a delay, a semaphore time-out,
// a vertical blank someone waits for, the alarm of a suspended console).
//
// Runs, from the test's own thread (never from a simulated one):
//  - runFor(us) runs until the clock has reached now + us with no thread ready.
//    Threads made ready by events at exactly the target time run too, so
//    runFor(0) runs every ready thread until all of them wait. A console with
//    nothing left to do (every thread waiting, no timed event) idles: the
//    clock jumps to the target and runFor returns, as the console's own idle
//    thread would let it.
//  - runUntil(done, maxUs) tests `done` before the first switch and after every
//    switch and clock step; it returns true as soon as `done` holds, and false
//    when the clock reaches now + maxUs first (describeThreads() tells a test
//    why). It ends the run with model::fail, naming every thread and what it
//    waits on, only on a true deadlock: the console is awake, no thread is
//    ready and no timed event is left, so `done` can never come true. A
//    console asleep without an alarm, or in standby, is no deadlock (the
//    scenario may press the power switch after the run): the clock goes on to
//    the deadline and runUntil returns false.
//  - A thread that loops without ever making a blocking call keeps the CPU
//    for ever, as on the console; a delay lasts at least
//    kShortestDelayMicroseconds (a delay of 0 too), as a sleep of the
//    console's kernel does, so polling loops always let the clock move.
//
// Module code reaches all of this through the ThreadManForKernel functions
// (threadman.cpp); model code uses the C++ interface below. A kernel call that
// would block fails the run, naming the call, when it comes from the test's
// thread.
#pragma once
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_cpu.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/types.h"

namespace model {

class Console;
struct SimThread;
struct SemaphoreRecord;
struct ThreadManRootRecord;
struct ThreadRecord;
class StackPool;

// Thrown inside a simulated thread to unwind its host thread: by
// sceKernelExitDeleteThread in the thread itself, and in a waiting thread that
// sceKernelTerminateDeleteThread or Scheduler::shutdown ends. It passes through
// module code (built without exceptions but with unwind tables) and is caught
// only at the host thread's top; code in between must never swallow it.
struct ThreadExit {};

// waitType values of the thread status record.
inline constexpr s32 kWaitTypeNone = 0;
inline constexpr s32 kWaitTypeSleep = 1;
inline constexpr s32 kWaitTypeDelay = 2;
// The shortest sleep of sceKernelDelayThread: the kernel wakes a delayed
// thread from its timer, not at once, so a 1-microsecond delay costs about
// this much (an estimate of the console's, not a measured figure).
inline constexpr u32 kShortestDelayMicroseconds = 200;
inline constexpr s32 kWaitTypeSemaphore = 3;
inline constexpr s32 kWaitTypeVblank = 0x20;  // the display driver's own wait
inline constexpr s32 kWaitTypeModel = 0x21;   // a wait of a model service (power, drivers)

// sceKernelGetThreadmanIdList kind for semaphores (threads are platform::kIdListThreads).
inline constexpr s32 kIdListSemaphores = 2;

// Priorities the kernel accepts; a lower number runs first.
inline constexpr s32 kHighestPriority = 1;
inline constexpr s32 kLowestPriority = 126;
// The smallest stack sceKernelCreateThread takes, and the default for model threads.
inline constexpr s32 kMinimumStackSize = 0x200;
inline constexpr u32 kModelThreadStackSize = 0x2000;
// Simulated memory for every thread's stack (and the argument block the kernel
// copies to its top), taken once from the model's kernel area.
inline constexpr u32 kThreadStackPoolSize = 0x40000;

// One context switch, for tests of the interleaving.
struct SwitchRecord {
  u64 time;
  SceUID thread;
  bool operator==(const SwitchRecord&) const = default;
};

// What a model service blocks its thread on (see Scheduler::wait).
struct ModelWait {
  std::string what;            // for reports: "a suspend request", "vertical blank"
  std::optional<u64> until;    // the clock time that ends the wait, if any
  bool idle = false;           // a service waiting for work: shown as such in reports
  s32 waitType = kWaitTypeModel;
  bool whileHeld = false;      // allowed inside holdSwitches (the console's own sleep)
};
enum class WaitEnd { kReleased, kTimeReached };

// A thread as a test or model code sees it.
struct ThreadSnapshot {
  SceUID id;
  std::string name;
  u32 attribute;
  s32 priority;
  u32 status;            // platform::ThreadState bits, as the status record gives them
  std::string waitingOn; // empty unless waiting
  s32 wakeupCount;
  s32 exitStatus;
};

// A thread's stack in simulated memory; the argument block sits at its top.
struct StackArea {
  ConsoleAddress base = 0;
  u32 size = 0;
  ConsoleAddress stackPointer = 0;  // below the argument block, 16-byte aligned
};

class Scheduler {
 public:
  explicit Scheduler(Console& console);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // ---- Runs (the test's thread) --------------------------------------------
  void runFor(u64 microseconds);
  bool runUntil(const std::function<bool()>& done, u64 maxMicroseconds);
  u64 now() const;
  // Ends every simulated thread (unwinding the blocked ones) and joins every
  // host thread. Console's destructor calls it first; later runs fail.
  void shutdown();

  // ---- Threads for model code (usable before the first run) ---------------
  // The body runs in a simulated thread once it is started; returning from it
  // leaves the thread dormant with the result as its exit status.
  SceUID createThread(const std::string& name, s32 priority, u32 attribute,
                      std::function<int()> body, u32 stackSize = kModelThreadStackSize);
  s32 startThread(SceUID thread, SceSize argumentSize = 0, const void* argument = nullptr);

  // ---- The kernel's thread calls (threadman.cpp forwards to these) ---------
  SceUID createKernelThread(const char* name, SceKernelThreadEntry entry, s32 priority,
                            s32 stackSize, u32 attribute);
  // A thread whose entry is emulated code at `entry`: it runs on its own
  // stack, the argument block at its top, and `stackOwner` names it when the
  // code runs past the stack's bottom.
  SceUID createEmulatedThread(const char* name, CodeAddress entry, s32 priority, s32 stackSize,
                              u32 attribute, const std::string& stackOwner);
  s32 exitDeleteThread(s32 status);
  s32 terminateDeleteThread(SceUID thread);
  s32 delayThread(u32 microseconds);
  s32 sleepThread();
  s32 wakeupThread(SceUID thread);
  SceUID currentThreadId() const;
  s32 changeThreadPriority(SceUID thread, s32 priority);
  s32 suspendThread(SceUID thread);
  s32 resumeThread(SceUID thread);
  s32 referThreadStatus(SceUID thread, platform::ThreadStatus* status) const;
  s32 idList(s32 kind, SceUID* ids, s32 capacity, s32* count) const;
  SceUID createSemaphore(const char* name, u32 attribute, s32 initial, s32 maximum);
  s32 deleteSemaphore(SceUID semaphore);
  s32 signalSemaphore(SceUID semaphore, s32 count);
  s32 waitSemaphore(SceUID semaphore, s32 count, SceUInt* timeout);

  // ---- Waits of model services ----------------------------------------------
  // Blocks the calling simulated thread until release() or the wait's time;
  // `call` names the service call in a failure (from the test's thread, or
  // inside a hold unless the wait allows it).
  WaitEnd wait(const ModelWait& wait, const char* call);
  // Ends a model wait; false when the thread is not in one.
  bool release(SceUID thread);
  // Moves the time that ends a model wait; false when the thread is not in one.
  bool setWaitDeadline(SceUID thread, std::optional<u64> until);

  // ---- The power service's exclusive sections --------------------------------
  // While the running thread holds the switches no other thread runs: threads
  // still become ready (and timed events fire) but wait until the release,
  // which then switches to a higher-priority thread. A blocking kernel call of
  // the holder fails the run. Nested holds count.
  void holdSwitches();
  void releaseSwitches();
  bool switchesHeld() const;
  // The console sleeps (shown in reports; a run never calls it a deadlock).
  void setConsoleAsleep(bool asleep);
  bool consoleAsleep() const;
  // Standby: no thread runs again; a simulated caller never returns.
  void powerOff();
  bool poweredOff() const;

  // ---- Restores -------------------------------------------------------------
  // The thread and semaphore records live in kernel memory, so a state image
  // holds them. The power service marks memory before its hooked call and
  // reconciles after it: when the call restored memory, every thread and
  // semaphore becomes what the records say (see scheduler_reconcile.cpp).
  void markBeforeHookedCall();
  void reconcileAfterHookedCall();

  // ---- Inspection -------------------------------------------------------------
  bool inSimulatedThread() const;
  std::vector<ThreadSnapshot> threads() const;
  std::optional<ThreadSnapshot> thread(SceUID thread) const;
  // The first thread (by creation) with that name, or kUnknownThread.
  SceUID findThread(const std::string& name) const;
  SceUID findSemaphore(const std::string& name) const;
  std::optional<s32> semaphoreCount(SceUID semaphore) const;
  // The running thread's stack, for code that runs on the emulated CPU.
  std::optional<StackArea> currentStack() const;
  std::optional<StackArea> stackOf(SceUID thread) const;
  // Every thread: name, id, priority, status and what it waits on.
  std::string describeThreads() const;
  // Records every switch (time and thread) from now on.
  void recordSwitches(bool on);
  std::vector<SwitchRecord> switches() const;

 private:
  using Lock = std::unique_lock<std::mutex>;

  // Run loop and baton.
  bool run(u64 target, const std::function<bool()>* done);
  void handBaton(SimThread& next, Lock& lock);
  void switchAway(SimThread& me, Lock& lock);
  void preemptIfNeeded(Lock& lock);
  void hostMain(SimThread* thread);
  void launchHost(SimThread& thread);
  // Scheduling state.
  SimThread* pickNext() const;
  SimThread* self() const;
  SimThread& selfForBlockingCall(const char* call) const;
  void makeReady(SimThread& thread);
  void finishWait(SimThread& thread, s32 result, bool timedOut);
  s32 block(SimThread& me, Lock& lock, s32 waitType, SceUID waitId, std::optional<u64> until,
            const char* call, bool resumable);
  void leaveCpu(SimThread& me, Lock& lock, const char* call, bool resumable);
  void preemptIfNeeded(Lock& lock, const char* call);
  std::optional<u64> nextDeadline() const;
  void fireDue();
  std::vector<SimThread*> waitersOf(SceUID semaphore) const;
  void handOver(SemaphoreRecord& semaphore);
  void removeFromWaits(SimThread& thread);
  // Objects.
  SimThread* findThreadLocked(SceUID id) const;
  SemaphoreRecord* findSemaphoreLocked(SceUID id) const;
  ThreadRecord* newThreadRecord();
  SemaphoreRecord* newSemaphoreRecord();
  std::vector<const SimThread*> byCreation() const;
  s32 createLocked(const std::string& name, s32 priority, s32 stackSize, u32 attribute,
                   std::function<int(SceSize, void*)> body, CodeAddress entry);
  std::function<int(SceSize, void*)> emulatedBody(SceUID id, std::string stackOwner);
  void retire(SimThread& thread);
  void endHost(SimThread& thread, Lock& lock);
  void reapFinished();
  // Restores.
  void reconcileLocked(Lock& lock);
  u32 recordsBytes() const;
  std::function<int()> resumeFromRecord(SceUID id);
  void afterSoleCall(platform::host::CpuRegisters& registers);
  // Reports.
  u32 statusBits(const SimThread& thread) const;
  std::string waitDescription(const SimThread& thread) const;
  ThreadSnapshot snapshot(const SimThread& thread) const;
  std::string describeLocked() const;

  Console& console_;
  mutable std::mutex mutex_;
  std::condition_variable driverWake_;
  // Who holds the baton: a thread's id, or kDriver (the run loop / test thread).
  SceUID holder_;
  bool running_ = false;
  bool shutDown_ = false;
  u64 clock_ = 0;
  ThreadManRootRecord* root_ = nullptr;  // in kernel memory, at kThreadManRoot
  ThreadRecord* threadTable_ = nullptr;
  SemaphoreRecord* semaphoreTable_ = nullptr;
  // Indexes of the records, rebuilt from memory after a restore.
  std::map<SceUID, std::unique_ptr<SimThread>> threads_;
  std::vector<std::unique_ptr<SimThread>> retired_;  // deleted, host thread not yet joined
  std::map<SceUID, SemaphoreRecord*> semaphores_;
  // Every host body by thread id, kept after the thread is deleted: a restore
  // may bring back a thread that had not yet run it.
  std::map<SceUID, std::function<int(SceSize, void*)>> bodies_;
  // The records as they were before the power service's hooked call.
  std::vector<u8> recordsBefore_;
  ConsoleAddress stackPoolBase_ = 0;
  std::unique_ptr<StackPool> stacks_;
  SceUID holdOwner_ = 0;
  u32 holdDepth_ = 0;
  bool asleep_ = false;
  bool off_ = false;
  bool recordSwitches_ = false;
  std::vector<SwitchRecord> switches_;
};

}  // namespace model
