// The run loop, the baton and the host threads behind the simulated ones.
#include "model/kernel/scheduler.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "model/console.h"
#include "model/fail.h"
#include "model/memory/memory.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/scheduler_objects.h"

namespace model {
namespace {

// The simulated thread this host thread is, and whose scheduler it belongs to
// (a later console's scheduler must not take an old thread for its own).
thread_local SimThread* tlsThread = nullptr;
thread_local const Scheduler* tlsScheduler = nullptr;

u64 saturatingAdd(u64 a, u64 b) {
  return b > std::numeric_limits<u64>::max() - a ? std::numeric_limits<u64>::max() : a + b;
}

}  // namespace

Scheduler::Scheduler(Console& console) : console_(console), holder_(kDriver), nextId_(0x00100001) {
  const ConsoleAddress pool = console_.memory().reserve(kThreadStackPoolSize, 16, "thread stacks");
  stacks_ = std::make_unique<StackPool>(pool, kThreadStackPoolSize);
}

Scheduler::~Scheduler() { shutdown(); }

SimThread* Scheduler::self() const { return tlsScheduler == this ? tlsThread : nullptr; }

bool Scheduler::inSimulatedThread() const { return self() != nullptr; }

u64 Scheduler::now() const {
  Lock lock(mutex_);
  return clock_;
}

void Scheduler::runFor(u64 microseconds) {
  const u64 start = now();
  run(saturatingAdd(start, microseconds), nullptr);
}

bool Scheduler::runUntil(const std::function<bool()>& done, u64 maxMicroseconds) {
  const u64 start = now();
  return run(saturatingAdd(start, maxMicroseconds), &done);
}

bool Scheduler::run(u64 target, const std::function<bool()>* done) {
  if (SimThread* me = self()) fail("a run was started from the simulated thread \"" + me->name + "\"");
  Lock lock(mutex_);
  if (shutDown_) fail("a run after the console's threads were shut down");
  if (running_) fail("a run was started inside a run (from its condition)");
  running_ = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{running_};

  for (;;) {
    reapFinished();
    if (done != nullptr) {
      // No simulated thread runs while the test's thread holds the baton, so
      // the condition may look at anything.
      lock.unlock();
      const bool holds = (*done)();
      lock.lock();
      if (holds) return true;
    }
    if (!off_) {
      if (SimThread* next = pickNext()) {
        handBaton(*next, lock);
        continue;
      }
      const std::optional<u64> event = nextDeadline();
      if (event && *event <= target) {
        clock_ = std::max(clock_, *event);
        fireDue();
        continue;
      }
      if (done != nullptr && !event && !asleep_) {
        fail("deadlock: no thread is ready and nothing is timed, so the run's condition can "
             "never hold\n" +
             describeLocked());
      }
    }
    clock_ = std::max(clock_, target);
    return false;
  }
}

void Scheduler::handBaton(SimThread& next, Lock& lock) {
  next.state = RunState::kRunning;
  holder_ = next.id;
  if (recordSwitches_) switches_.push_back({clock_, next.id});
  if (!next.hostLive) {
    launchHost(next);
  } else {
    next.wake.notify_one();
  }
  driverWake_.wait(lock, [&] { return holder_ == kDriver; });
}

void Scheduler::launchHost(SimThread& thread) {
  // A thread started again after its body returned: its old host thread has
  // left its last critical section, so joining it cannot wait for us.
  if (thread.host.joinable()) thread.host.join();
  thread.hostLive = true;
  thread.hostDone = false;
  thread.doomed = false;
  thread.host = std::thread(&Scheduler::hostMain, this, &thread);
}

void Scheduler::switchAway(SimThread& me, Lock& lock) {
  holder_ = kDriver;
  driverWake_.notify_one();
  me.wake.wait(lock, [&] { return holder_ == me.id || me.doomed; });
  if (me.doomed) throw ThreadExit{};
}

void Scheduler::hostMain(SimThread* thread) {
  tlsThread = thread;
  tlsScheduler = this;
  bool returned = false;
  int status = 0;
  try {
    {
      Lock lock(mutex_);
      thread->wake.wait(lock, [&] { return holder_ == thread->id || thread->doomed; });
      if (thread->doomed) throw ThreadExit{};
    }
    void* argument = nullptr;
    if (thread->hasArgument) {
      argument = console_.memory().bytes(thread->argumentAddress, std::max<u32>(thread->argumentSize, 1));
    }
    status = thread->body(thread->argumentSize, argument);
    returned = true;
  } catch (const ThreadExit&) {
    // Ended by sceKernelExitDeleteThread, sceKernelTerminateDeleteThread or shutdown.
  } catch (const std::exception& e) {
    fail("thread \"" + thread->name + "\" ended with an exception: " + e.what());
  } catch (...) {
    fail("thread \"" + thread->name + "\" ended with an unknown exception");
  }
  Lock lock(mutex_);
  if (returned && !thread->doomed) {
    // Returning from the entry is sceKernelExitThread: the thread stays, dormant.
    thread->state = RunState::kDormant;
    thread->suspended = false;
    thread->exitStatus = status;
  }
  thread->hostLive = false;
  thread->hostDone = true;
  if (holder_ == thread->id) {
    holder_ = kDriver;
    driverWake_.notify_one();
  }
}

void Scheduler::preemptIfNeeded(Lock& lock) {
  SimThread* me = self();
  if (me == nullptr || holdDepth_ > 0) return;
  SimThread* best = pickNext();
  if (best != nullptr && best->priority < me->priority) {
    me->state = RunState::kReady;
    me->readySeq = --frontSeq_;
    switchAway(*me, lock);
  }
}

SimThread* Scheduler::pickNext() const {
  if (off_) return nullptr;
  if (holdDepth_ > 0) {
    SimThread* owner = findThreadLocked(holdOwner_);
    const bool runnable = owner != nullptr && owner->state == RunState::kReady && !owner->suspended;
    return runnable ? owner : nullptr;
  }
  SimThread* best = nullptr;
  for (const auto& [id, t] : threads_) {
    if (t->state != RunState::kReady || t->suspended) continue;
    if (best == nullptr || t->priority < best->priority ||
        (t->priority == best->priority && t->readySeq < best->readySeq)) {
      best = t.get();
    }
  }
  return best;
}

SimThread& Scheduler::selfForBlockingCall(const char* call) const {
  SimThread* me = self();
  if (me == nullptr) {
    fail(std::string(call) + " would block the test's own thread; only a simulated thread may wait");
  }
  if (holdDepth_ > 0) {
    fail(std::string(call) + " in thread \"" + me->name +
         "\" during the suspend sequence, where no thread may block");
  }
  return *me;
}

void Scheduler::makeReady(SimThread& thread) {
  thread.state = RunState::kReady;
  thread.readySeq = ++seq_;
  thread.waitType = kWaitTypeNone;
  thread.waitId = 0;
  thread.deadline.reset();
}

void Scheduler::finishWait(SimThread& thread, s32 result, bool timedOut) {
  thread.waitResult = result;
  thread.timedOut = timedOut;
  makeReady(thread);
}

s32 Scheduler::block(SimThread& me, Lock& lock, s32 waitType, SceUID waitId,
                     std::optional<u64> until) {
  me.state = RunState::kWaiting;
  me.waitType = waitType;
  me.waitId = waitId;
  me.deadline = until;
  me.waitSeq = ++seq_;
  me.waitResult = 0;
  me.timedOut = false;
  switchAway(me, lock);
  return me.waitResult;
}

std::optional<u64> Scheduler::nextDeadline() const {
  std::optional<u64> next;
  for (const auto& [id, t] : threads_) {
    if (t->state == RunState::kWaiting && t->deadline && (!next || *t->deadline < *next)) {
      next = t->deadline;
    }
  }
  return next;
}

void Scheduler::fireDue() {
  std::vector<SimThread*> due;
  for (const auto& [id, t] : threads_) {
    if (t->state == RunState::kWaiting && t->deadline && *t->deadline <= clock_) due.push_back(t.get());
  }
  std::sort(due.begin(), due.end(), [](const SimThread* a, const SimThread* b) {
    return *a->deadline != *b->deadline ? *a->deadline < *b->deadline : a->waitSeq < b->waitSeq;
  });
  for (SimThread* t : due) {
    // An earlier time-out may have handed a semaphore to this one already.
    if (t->state != RunState::kWaiting || !t->deadline || *t->deadline > clock_) continue;
    if (t->waitType == kWaitTypeSemaphore) {
      SimSemaphore* semaphore = findSemaphoreLocked(t->waitId);
      if (semaphore != nullptr) {
        auto& w = semaphore->waiters;
        w.erase(std::remove(w.begin(), w.end(), t->id), w.end());
      }
      finishWait(*t, error::kWaitTimeout, true);
      if (semaphore != nullptr) handOver(*semaphore);
    } else {
      finishWait(*t, 0, true);
    }
  }
}

WaitEnd Scheduler::wait(const ModelWait& spec, const char* call) {
  Lock lock(mutex_);
  SimThread* me = self();
  if (me == nullptr) {
    fail(std::string(call) + " would block the test's own thread; only a simulated thread may wait");
  }
  if (holdDepth_ > 0 && !spec.whileHeld) {
    fail(std::string(call) + " in thread \"" + me->name +
         "\" during the suspend sequence, where no thread may block");
  }
  me->modelWait = spec;
  block(*me, lock, spec.waitType, 0, spec.until);
  return me->timedOut ? WaitEnd::kTimeReached : WaitEnd::kReleased;
}

bool Scheduler::release(SceUID id) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (t == nullptr || t->state != RunState::kWaiting ||
      (t->waitType != kWaitTypeModel && t->waitType != kWaitTypeVblank)) {
    return false;
  }
  finishWait(*t, 0, false);
  preemptIfNeeded(lock);
  return true;
}

bool Scheduler::setWaitDeadline(SceUID id, std::optional<u64> until) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (t == nullptr || t->state != RunState::kWaiting ||
      (t->waitType != kWaitTypeModel && t->waitType != kWaitTypeVblank)) {
    return false;
  }
  t->deadline = until;
  t->modelWait.until = until;
  return true;
}

void Scheduler::holdSwitches() {
  Lock lock(mutex_);
  SimThread* me = self();
  if (me == nullptr) fail("holdSwitches from the test's own thread");
  holdOwner_ = me->id;
  ++holdDepth_;
}

void Scheduler::releaseSwitches() {
  Lock lock(mutex_);
  SimThread* me = self();
  if (me == nullptr || holdDepth_ == 0 || holdOwner_ != me->id) {
    fail("releaseSwitches by a thread that does not hold them");
  }
  if (--holdDepth_ == 0) {
    holdOwner_ = 0;
    preemptIfNeeded(lock);
  }
}

bool Scheduler::switchesHeld() const {
  Lock lock(mutex_);
  return holdDepth_ > 0;
}

void Scheduler::setConsoleAsleep(bool asleep) {
  Lock lock(mutex_);
  asleep_ = asleep;
}

bool Scheduler::consoleAsleep() const {
  Lock lock(mutex_);
  return asleep_;
}

void Scheduler::powerOff() {
  Lock lock(mutex_);
  off_ = true;
  if (SimThread* me = self()) {
    // The caller stays ready for ever; shutdown unwinds it.
    me->state = RunState::kReady;
    me->readySeq = --frontSeq_;
    switchAway(*me, lock);
  }
}

bool Scheduler::poweredOff() const {
  Lock lock(mutex_);
  return off_;
}

void Scheduler::reapFinished() {
  // A finished host thread set hostDone in its last critical section, so
  // joining it here (under the lock) never waits on us.
  for (auto it = retired_.begin(); it != retired_.end();) {
    if ((*it)->hostDone || !(*it)->host.joinable()) {
      if ((*it)->host.joinable()) (*it)->host.join();
      it = retired_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [id, t] : threads_) {
    if (t->hostDone && t->host.joinable()) t->host.join();
  }
}

void Scheduler::shutdown() {
  if (SimThread* me = self()) fail("shutdown from the simulated thread \"" + me->name + "\"");
  Lock lock(mutex_);
  if (shutDown_) return;
  shutDown_ = true;
  std::vector<SimThread*> hosts;
  auto doom = [&](SimThread& t) {
    if (!t.host.joinable()) return;
    t.doomed = true;
    t.wake.notify_one();
    hosts.push_back(&t);
  };
  for (auto& [id, t] : threads_) doom(*t);
  for (auto& t : retired_) doom(*t);
  lock.unlock();
  for (SimThread* t : hosts) t->host.join();
  lock.lock();
  threads_.clear();
  retired_.clear();
  semaphores_.clear();
}

void Scheduler::recordSwitches(bool on) {
  Lock lock(mutex_);
  recordSwitches_ = on;
}

std::vector<SwitchRecord> Scheduler::switches() const {
  Lock lock(mutex_);
  return switches_;
}

}  // namespace model
