// Threads: creation, start, end, sleep and wake-up, delay, priority, suspend.
#include <algorithm>
#include <cstring>

#include "model/console.h"
#include "model/fail.h"
#include "model/memory/memory.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/scheduler_objects.h"

namespace model {
namespace {

// Stacks are handed out in whole blocks of this size.
constexpr u32 kStackGranule = 0x100;
// The argument block at the top of a stack is kept 16-byte aligned, and must
// leave at least this much of the stack free below it.
constexpr u32 kArgumentAlignment = 16;
constexpr u32 kStackLeftBelowArguments = 0x100;
// Ids look like the console's: odd, never 0 or -1, one sequence for every object.
constexpr SceUID kIdStep = 2;

bool validPriority(s32 priority) {
  return priority >= kHighestPriority && priority <= kLowestPriority;
}

}  // namespace

SceUID Scheduler::newId() {
  const SceUID id = nextId_;
  nextId_ += kIdStep;
  return id;
}

SimThread* Scheduler::findThreadLocked(SceUID id) const {
  const auto it = threads_.find(id);
  return it == threads_.end() ? nullptr : it->second.get();
}

s32 Scheduler::createLocked(const std::string& name, s32 priority, s32 stackSize, u32 attribute,
                            std::function<int(SceSize, void*)> body) {
  if (shutDown_) fail("thread \"" + name + "\" created after the console's threads were shut down");
  if (!validPriority(priority)) return error::kIllegalPriority;
  if (stackSize < kMinimumStackSize) return error::kIllegalStackSize;
  const u32 size = (static_cast<u32>(stackSize) + kStackGranule - 1) & ~(kStackGranule - 1);
  const ConsoleAddress base = stacks_->allocate(size);
  if (base == 0) return error::kThreadNoMemory;
  std::memset(console_.memory().bytes(base, size), 0, size);

  auto thread = std::make_unique<SimThread>();
  thread->id = newId();
  thread->name = name;
  thread->attribute = attribute;
  thread->initPriority = priority;
  thread->priority = priority;
  thread->body = std::move(body);
  thread->stackBase = base;
  thread->stackSize = size;
  const SceUID id = thread->id;
  threads_.emplace(id, std::move(thread));
  return id;
}

SceUID Scheduler::createThread(const std::string& name, s32 priority, u32 attribute,
                               std::function<int()> body, u32 stackSize) {
  Lock lock(mutex_);
  return createLocked(name, priority, static_cast<s32>(stackSize), attribute,
                      [body = std::move(body)](SceSize, void*) { return body(); });
}

SceUID Scheduler::createKernelThread(const char* name, SceKernelThreadEntry entry, s32 priority,
                                     s32 stackSize, u32 attribute) {
  if (name == nullptr) return error::kThreadIllegalArgument;
  if (entry == nullptr) return error::kIllegalEntry;
  Lock lock(mutex_);
  return createLocked(name, priority, stackSize, attribute,
                      [entry](SceSize size, void* argument) { return entry(size, argument); });
}

s32 Scheduler::startThread(SceUID id, SceSize argumentSize, const void* argument) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (t == nullptr) return error::kUnknownThread;
  if (t->state != RunState::kDormant) return error::kNotDormant;
  t->hasArgument = false;
  t->argumentAddress = 0;
  if (argument != nullptr && argumentSize > 0) {
    // The kernel copies the argument block to the top of the new thread's stack.
    const u32 rounded = (argumentSize + kArgumentAlignment - 1) & ~(kArgumentAlignment - 1);
    if (rounded < argumentSize || rounded > t->stackSize - kStackLeftBelowArguments) {
      return error::kThreadIllegalArgument;
    }
    t->argumentAddress = t->stackBase + t->stackSize - rounded;
    std::memmove(console_.memory().bytes(t->argumentAddress, argumentSize), argument, argumentSize);
    t->hasArgument = true;
  }
  t->argumentSize = argumentSize;
  t->priority = t->initPriority;
  t->wakeupCount = 0;
  t->suspended = false;
  makeReady(*t);
  preemptIfNeeded(lock);
  return 0;
}

void Scheduler::removeFromWaits(SimThread& thread) {
  if (thread.state != RunState::kWaiting || thread.waitType != kWaitTypeSemaphore) return;
  SimSemaphore* semaphore = findSemaphoreLocked(thread.waitId);
  if (semaphore == nullptr) return;
  auto& w = semaphore->waiters;
  w.erase(std::remove(w.begin(), w.end(), thread.id), w.end());
  // The one that left may have stood before waiters the count now satisfies.
  handOver(*semaphore);
}

void Scheduler::retire(SimThread& thread) {
  removeFromWaits(thread);
  thread.state = RunState::kDormant;
  if (holdDepth_ > 0 && holdOwner_ == thread.id) {
    holdDepth_ = 0;
    holdOwner_ = 0;
    asleep_ = false;
  }
  stacks_->release(thread.stackBase);
  auto it = threads_.find(thread.id);
  retired_.push_back(std::move(it->second));
  threads_.erase(it);
}

s32 Scheduler::exitDeleteThread(s32 status) {
  Lock lock(mutex_);
  SimThread* me = self();
  if (me == nullptr) fail("sceKernelExitDeleteThread from the test's own thread");
  me->exitStatus = status;
  retire(*me);
  lock.unlock();
  throw ThreadExit{};
}

s32 Scheduler::terminateDeleteThread(SceUID id) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (t == nullptr) return error::kUnknownThread;
  if (t == self()) return error::kIllegalThread;
  retire(*t);
  if (t->host.joinable()) {
    // Unwind its host thread now; the baton stays with the caller meanwhile,
    // so nothing else runs.
    t->doomed = true;
    t->wake.notify_one();
    lock.unlock();
    t->host.join();
    lock.lock();
  }
  retired_.erase(std::find_if(retired_.begin(), retired_.end(),
                              [&](const std::unique_ptr<SimThread>& r) { return r.get() == t; }));
  preemptIfNeeded(lock);
  return 0;
}

s32 Scheduler::delayThread(u32 microseconds) {
  Lock lock(mutex_);
  SimThread& me = selfForBlockingCall("sceKernelDelayThread");
  // No delay is shorter than the kernel's shortest sleep, so a polling loop
  // costs on the model what it costs on the console (and a delay of 0 still
  // lets the clock move).
  const u64 delay = std::max<u32>(microseconds, kShortestDelayMicroseconds);
  return block(me, lock, kWaitTypeDelay, 0, clock_ + delay);
}

s32 Scheduler::sleepThread() {
  Lock lock(mutex_);
  SimThread* me = self();
  if (me != nullptr && me->wakeupCount > 0) {
    --me->wakeupCount;
    return 0;
  }
  SimThread& sleeper = selfForBlockingCall("sceKernelSleepThread");
  return block(sleeper, lock, kWaitTypeSleep, 0, std::nullopt);
}

s32 Scheduler::wakeupThread(SceUID id) {
  Lock lock(mutex_);
  SimThread* t = id == 0 ? self() : findThreadLocked(id);
  if (t == nullptr) return id == 0 ? error::kIllegalContext : error::kUnknownThread;
  if (t->state == RunState::kDormant) return error::kDormant;
  if (t->state == RunState::kWaiting && t->waitType == kWaitTypeSleep) {
    finishWait(*t, 0, false);
    preemptIfNeeded(lock);
  } else {
    ++t->wakeupCount;
  }
  return 0;
}

SceUID Scheduler::currentThreadId() const {
  SimThread* me = self();
  return me == nullptr ? error::kIllegalContext : me->id;
}

s32 Scheduler::changeThreadPriority(SceUID id, s32 priority) {
  Lock lock(mutex_);
  SimThread* t = id == 0 ? self() : findThreadLocked(id);
  if (t == nullptr) return id == 0 ? error::kIllegalContext : error::kUnknownThread;
  if (!validPriority(priority)) return error::kIllegalPriority;
  t->priority = priority;
  if (t->state == RunState::kReady) t->readySeq = ++seq_;  // to the end of its new level
  preemptIfNeeded(lock);
  return 0;
}

s32 Scheduler::suspendThread(SceUID id) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (id == 0 || (t != nullptr && t == self())) return error::kIllegalThread;
  if (t == nullptr) return error::kUnknownThread;
  if (t->state == RunState::kDormant) return error::kDormant;
  if (t->suspended) return error::kAlreadySuspended;
  t->suspended = true;
  return 0;
}

s32 Scheduler::resumeThread(SceUID id) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (t == nullptr) return error::kUnknownThread;
  if (!t->suspended) return error::kNotSuspended;
  t->suspended = false;
  if (t->state == RunState::kReady) t->readySeq = ++seq_;
  preemptIfNeeded(lock);
  return 0;
}

std::optional<StackArea> Scheduler::stackOf(SceUID id) const {
  Lock lock(mutex_);
  const SimThread* t = findThreadLocked(id);
  if (t == nullptr) return std::nullopt;
  const ConsoleAddress top = t->hasArgument ? t->argumentAddress : t->stackBase + t->stackSize;
  return StackArea{t->stackBase, t->stackSize, top & ~(kArgumentAlignment - 1)};
}

std::optional<StackArea> Scheduler::currentStack() const {
  const SimThread* me = self();
  if (me == nullptr) return std::nullopt;
  return stackOf(me->id);
}

// ---- The stack pool ------------------------------------------------------------

StackPool::StackPool(ConsoleAddress base, u32 size) { free_.emplace(base, size); }

ConsoleAddress StackPool::allocate(u32 size) {
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < size) continue;
    const ConsoleAddress address = it->first;
    const u32 left = it->second - size;
    free_.erase(it);
    if (left > 0) free_.emplace(address + size, left);
    used_.emplace(address, size);
    return address;
  }
  return 0;
}

void StackPool::release(ConsoleAddress address) {
  const auto used = used_.find(address);
  if (used == used_.end()) return;
  ConsoleAddress start = address;
  u32 size = used->second;
  used_.erase(used);
  auto next = free_.lower_bound(start);
  if (next != free_.end() && start + size == next->first) {
    size += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == start) {
      start = previous->first;
      size += previous->second;
      free_.erase(previous);
    }
  }
  free_.emplace(start, size);
}

}  // namespace model
