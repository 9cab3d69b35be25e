// The scheduler's own records of threads and semaphores, and the pool their
// stacks come from. Only the scheduler's sources include this.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "model/kernel/scheduler.h"
#include "platform/types.h"

namespace model {

// The baton's holder when no simulated thread runs: the run loop, or the
// test's thread between runs.
inline constexpr SceUID kDriver = 0;

enum class RunState { kDormant, kReady, kRunning, kWaiting };

struct SimThread {
  SceUID id = 0;
  std::string name;
  u32 attribute = 0;
  s32 initPriority = 0;
  s32 priority = 0;
  std::function<int(SceSize, void*)> body;

  RunState state = RunState::kDormant;
  bool suspended = false;
  s64 readySeq = 0;  // order among ready threads of one priority

  // The current wait.
  s32 waitType = kWaitTypeNone;
  SceUID waitId = 0;             // the semaphore waited on
  s32 waitCount = 0;             // the count asked of it
  std::optional<u64> deadline;   // when the wait ends by itself
  s64 waitSeq = 0;               // order among waiters
  ModelWait modelWait;           // for kWaitTypeModel and kWaitTypeVblank
  s32 waitResult = 0;
  bool timedOut = false;

  s32 wakeupCount = 0;
  s32 exitStatus = 0;
  ConsoleAddress stackBase = 0;
  u32 stackSize = 0;
  ConsoleAddress argumentAddress = 0;
  SceSize argumentSize = 0;
  bool hasArgument = false;

  // The host thread behind it.
  std::thread host;
  std::condition_variable wake;
  bool doomed = false;    // unwind at the next wake
  bool hostLive = false;  // a host thread runs (or is about to run) the body
  bool hostDone = false;  // that host thread has left everything the scheduler owns
};

struct SimSemaphore {
  SceUID id = 0;
  std::string name;
  u32 attribute = 0;
  s32 count = 0;
  s32 maximum = 0;
  std::deque<SceUID> waiters;  // in the order they began to wait
};

// First-fit allocator over one block of simulated memory.
class StackPool {
 public:
  StackPool(ConsoleAddress base, u32 size);
  // 0 when no free range is large enough.
  ConsoleAddress allocate(u32 size);
  void release(ConsoleAddress address);

 private:
  std::map<ConsoleAddress, u32> free_;
  std::map<ConsoleAddress, u32> used_;
};

}  // namespace model
