// The run loop, the baton and the host threads behind the simulated ones.
#include "model/kernel/scheduler.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

#include "model/console.h"
#include "model/cpu/cpu.h"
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

// Caps the sum at the largest u64 instead of wrapping: with a = 10 and b = the maximum, b >
// maximum - 10 holds and the target is the maximum, where a plain sum would give 9.
u64 saturatingAdd(u64 a, u64 b) {
  return b > std::numeric_limits<u64>::max() - a ? std::numeric_limits<u64>::max() : a + b;
}

}  // namespace

// The order of the reservations is part of the layout: the root has to land at kThreadManRoot and
// both tables right behind it, so nothing may reserve kernel memory before or between them.
Scheduler::Scheduler(Console& console) : console_(console), holder_(kDriver) {
  Memory& memory = console_.memory();
  const ConsoleAddress root = memory.reserve(sizeof(ThreadManRootRecord), kRecordAlignment, "thread manager: root record");
  if (root != kThreadManRoot) fail("the thread manager's root record is not the first thing in the kernel area");
  const ConsoleAddress threads =
      memory.reserve(kThreadCapacity * sizeof(ThreadRecord), kRecordAlignment, "thread manager: thread records");
  const ConsoleAddress semaphores = memory.reserve(kSemaphoreCapacity * sizeof(SemaphoreRecord), kRecordAlignment,
                                                   "thread manager: semaphore records");
  // One run of bytes, root first: a restore is seen by comparing it whole.
  if (threads != root + sizeof(ThreadManRootRecord) || semaphores != threads + kThreadCapacity * sizeof(ThreadRecord)) {
    fail("the thread manager's records are not in one run of kernel memory");
  }
  // These pointers reach straight into simulated memory: writing a record through them writes
  // kernel memory, and a restore changes what they show without any call here.
  root_ = reinterpret_cast<ThreadManRootRecord*>(memory.bytes(root, sizeof(ThreadManRootRecord)));
  threadTable_ = reinterpret_cast<ThreadRecord*>(memory.bytes(threads, kThreadCapacity * sizeof(ThreadRecord)));
  semaphoreTable_ =
      reinterpret_cast<SemaphoreRecord*>(memory.bytes(semaphores, kSemaphoreCapacity * sizeof(SemaphoreRecord)));
  *root_ = ThreadManRootRecord{kThreadManMagic, kThreadManLayoutVersion, threads, kThreadCapacity,
                               sizeof(ThreadRecord), semaphores, kSemaphoreCapacity, sizeof(SemaphoreRecord),
                               0, 0, 0, {}};
  const ConsoleAddress pool = memory.reserve(kThreadStackPoolSize, 16, "thread stacks");
  stackPoolBase_ = pool;
  stacks_ = std::make_unique<StackPool>(pool, kThreadStackPoolSize);
  console_.cpu().setSoleCallReturnHook([this](Cpu::Registers& registers) { afterSoleCall(registers); });
}

// The hook captures this scheduler, so it has to be cleared before the object goes; shutdown comes
// first, so no host thread is left that could still run it.
Scheduler::~Scheduler() {
  shutdown();
  console_.cpu().setSoleCallReturnHook(nullptr);
}

SimThread* Scheduler::self() const { return tlsScheduler == this ? tlsThread : nullptr; }

bool Scheduler::inSimulatedThread() const { return self() != nullptr; }

u64 Scheduler::now() const {
  Lock lock(mutex_);
  return clock_;
}

// now() takes the mutex itself and std::mutex is not recursive, so the start is read before run()
// locks.
void Scheduler::runFor(u64 microseconds) {
  const u64 start = now();
  run(saturatingAdd(start, microseconds), nullptr);
}

bool Scheduler::runUntil(const std::function<bool()>& done, u64 maxMicroseconds) {
  const u64 start = now();
  return run(saturatingAdd(start, maxMicroseconds), &done);
}

// Each round tests the condition, then runs one ready thread, then fires the next timed event, and
// ends at the target when none of these applies. With the clock at 100, a target of 600 and a
// delay due at 300, the clock goes to 300, the delayed thread runs until it waits again, and if
// nothing else is timed the clock ends at 600 with false returned.
bool Scheduler::run(u64 target, const std::function<bool()>* done) {
  if (SimThread* me = self()) fail("a run was started from the simulated thread \"" + me->name() + "\"");
  Lock lock(mutex_);
  if (shutDown_) fail("a run after the console's threads were shut down");
  if (running_) fail("a run was started inside a run (from its condition)");
  running_ = true;
  // Resets the flag on every way out, a throwing condition included, so that a later run is not
  // refused.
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
      // running_ stays set while the mutex is free, so a condition that starts a run itself is
      // refused; one that calls now() or threads() can take the lock.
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
      // An event at exactly the target still fires, and the loop then runs the threads it made
      // ready before the run ends.
      if (event && *event <= target) {
        // The maximum keeps the clock from going back when a deadline already lies in the past.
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

// State and holder are written under the lock before the thread is woken, because both places
// where it may wait (hostMain's start and leaveCpu) test holder_. The driver's own wait then frees
// the mutex, which is what lets the thread go on, and ends when leaveCpu or the end of hostMain
// sets kDriver.
void Scheduler::handBaton(SimThread& next, Lock& lock) {
  next.r->state = RunState::kRunning;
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
  thread.set(kThreadLaunched, true);
  thread.host = std::thread(&Scheduler::hostMain, this, &thread);
}

// Gives the baton to the run loop and returns once this thread gets it back. The caller must hold
// the lock and have set the record's state already, to waiting or ready, or pickNext would never
// choose the thread again. Throws ThreadExit when the thread was doomed meanwhile.
void Scheduler::leaveCpu(SimThread& me, Lock& lock, const char* call, bool resumable) {
  // The record says where the thread stands. Emulated code that made this
  // call itself leaves its registers there too: a restore can then go on
  // from the record alone, with the call's result in v0.
  std::snprintf(me.r->place, sizeof me.r->place, "%s", call);
  // A preempted thread leaves the CPU ready, not waiting, so it records no wait here.
  me.r->blockedWaitType = me.r->state == RunState::kWaiting ? me.r->waitType : kWaitTypeNone;
  me.r->blockedWaitId = me.r->state == RunState::kWaiting ? me.r->waitId : 0;
  me.set(kThreadContextSaved, false);
  me.set(kThreadContextHeld, false);
  Cpu::Registers registers{};
  if (me.reloadContext) {
    // Still in the call a restore kept it in: the registers to go on with
    // are the restored ones.
    me.set(kThreadContextHeld, true);
  } else if (me.r->entry != 0 && console_.cpu().soleCallRegisters(registers)) {
    me.r->context = registers;
    // Saved means the record alone is enough to go on from: the call must be resumable and be the
    // very host function the emulated code called. Otherwise the registers are only held, since
    // host code between the two still has work to do.
    const bool whole = resumable && Cpu::hostFunctionName(registers.pc) == call;
    me.set(whole ? kThreadContextSaved : kThreadContextHeld, true);
  }
  // Kept beside the record, not in it, so a restore that rewrites kernel memory leaves this
  // account of where the host thread really stands.
  me.hostPlace = ThreadPlace{me.r->blockedWaitType, me.r->blockedWaitId, call, me.has(kThreadContextHeld)};
  holder_ = kDriver;
  driverWake_.notify_one();
  // A doomed thread wakes without the baton, so it must unwind without touching the holder.
  me.wake.wait(lock, [&] { return holder_ == me.id || me.doomed; });
  if (me.doomed) throw ThreadExit{};
  me.hostPlace = ThreadPlace{};
  me.set(kThreadContextSaved, false);
  me.set(kThreadContextHeld, false);
  std::snprintf(me.r->place, sizeof me.r->place, "running");
}

// The top of every host thread: waits for the baton, runs the body or a restored thread's
// continuation, then records the end and gives the baton back. ThreadExit stops here.
void Scheduler::hostMain(SimThread* thread) {
  tlsThread = thread;
  tlsScheduler = this;
  bool returned = false;
  int status = 0;
  const std::string name = thread->name();
  try {
    {
      Lock lock(mutex_);
      // handBaton names this thread the holder before launching it, so the wait normally passes at
      // once; it throws only if the thread was doomed first. The inner scope frees the mutex,
      // which the body's kernel calls and the final lock need.
      thread->wake.wait(lock, [&] { return holder_ == thread->id || thread->doomed; });
      if (thread->doomed) throw ThreadExit{};
      std::snprintf(thread->r->place, sizeof thread->r->place, "running");
    }
    if (thread->resume) {
      // Moved out and cleared before the call, so the continuation is used once and a later start
      // runs the body.
      const std::function<int()> resume = std::move(thread->resume);
      thread->resume = nullptr;
      status = resume();
    } else {
      void* argument = nullptr;
      if (thread->has(kThreadHasArgument)) {
        // Asks for at least one byte, so an argument block of size 0 still yields an address to
        // pass.
        argument = console_.memory().bytes(thread->r->argumentAddress, std::max<u32>(thread->r->argumentSize, 1));
      }
      status = thread->body(thread->r->argumentSize, argument);
    }
    returned = true;
  } catch (const ThreadExit&) {
    // Ended by sceKernelExitDeleteThread, sceKernelTerminateDeleteThread, a
    // restore or shutdown.
  } catch (const std::exception& e) {
    fail("thread \"" + name + "\" ended with an exception: " + e.what());
  } catch (...) {
    fail("thread \"" + name + "\" ended with an unknown exception");
  }
  Lock lock(mutex_);
  if (returned && !thread->doomed) {
    // Returning from the entry is sceKernelExitThread: the thread stays, dormant.
    thread->r->state = RunState::kDormant;
    thread->set(kThreadSuspended, false);
    thread->set(kThreadLaunched, false);
    std::snprintf(thread->r->place, sizeof thread->r->place, "%s", "");
    thread->r->exitStatus = status;
  }
  thread->hostLive = false;
  thread->hostDone = true;
  // A doomed thread may unwind while another holds the baton or the driver has it; only the real
  // holder may hand it back.
  if (holder_ == thread->id) {
    holder_ = kDriver;
    driverWake_.notify_one();
  }
}

// Called after a kernel call has changed who is ready. Switches only for a strictly better
// priority: a caller at 32 stays for a ready thread at 32 and leaves for one at 31. From the
// test's thread it does nothing, as the run loop picks the next thread anyway.
void Scheduler::preemptIfNeeded(Lock& lock, const char* call) {
  SimThread* me = self();
  if (me == nullptr || holdDepth_ > 0) return;
  SimThread* best = pickNext();
  if (best != nullptr && best->r->priority < me->r->priority) {
    me->r->state = RunState::kReady;
    // Counting down where makeReady counts up puts the preempted thread ahead of the ready threads
    // of its own priority, so it is the first of them to go on.
    me->r->readySeq = --root_->frontSeq;
    // Every call that preempts its caller answers 0 once it has done its work.
    me->r->waitResult = 0;
    me->r->timeoutAddress = 0;
    leaveCpu(*me, lock, call, true);
  }
}

// During a hold only the owner can be chosen, even if others are ready; while it waits, the result
// is null and the run loop moves on to timed events. Otherwise the lowest priority number wins,
// then the lowest readySeq: of 20 (seq 5), 20 (seq 3) and 30 (seq 1) the second runs.
SimThread* Scheduler::pickNext() const {
  if (off_) return nullptr;
  if (holdDepth_ > 0) {
    SimThread* owner = findThreadLocked(holdOwner_);
    const bool runnable =
        owner != nullptr && owner->r->state == RunState::kReady && !owner->has(kThreadSuspended);
    return runnable ? owner : nullptr;
  }
  SimThread* best = nullptr;
  for (const auto& [id, t] : threads_) {
    if (t->r->state != RunState::kReady || t->has(kThreadSuspended)) continue;
    if (best == nullptr || t->r->priority < best->r->priority ||
        (t->r->priority == best->r->priority && t->r->readySeq < best->r->readySeq)) {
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
    fail(std::string(call) + " in thread \"" + me->name() +
         "\" during the suspend sequence, where no thread may block");
  }
  return *me;
}

// The new sequence number puts the thread behind the ready ones of its priority. No switch happens
// here; callers that want one follow with preemptIfNeeded.
void Scheduler::makeReady(SimThread& thread) {
  thread.r->state = RunState::kReady;
  thread.r->readySeq = ++root_->seq;
  thread.r->waitType = kWaitTypeNone;
  thread.r->waitId = 0;
  thread.setDeadline(std::nullopt);
}

void Scheduler::finishWait(SimThread& thread, s32 result, bool timedOut) {
  thread.r->waitResult = result;
  thread.set(kThreadTimedOut, timedOut);
  makeReady(thread);
}

// Fills in the wait and gives up the CPU. The result is cleared first and read only after the
// thread is back, by which time finishWait has stored the real one.
s32 Scheduler::block(SimThread& me, Lock& lock, s32 waitType, SceUID waitId, std::optional<u64> until,
                     const char* call, bool resumable) {
  me.r->state = RunState::kWaiting;
  me.r->waitType = waitType;
  me.r->waitId = waitId;
  me.setDeadline(until);
  me.set(kThreadHasCallDeadline, until.has_value());
  me.r->callDeadline = until.value_or(0);
  // Decides which wait ends first when two fall due at the same time.
  me.r->waitSeq = ++root_->seq;
  me.r->waitResult = 0;
  me.set(kThreadTimedOut, false);
  if (waitType == kWaitTypeSemaphore) {
    if (SemaphoreRecord* semaphore = findSemaphoreLocked(waitId)) semaphore->waiters = static_cast<s32>(waitersOf(waitId).size());
  }
  leaveCpu(me, lock, call, resumable);
  return me.r->waitResult;
}

std::optional<u64> Scheduler::nextDeadline() const {
  std::optional<u64> next;
  for (const auto& [id, t] : threads_) {
    const std::optional<u64> at = t->deadline();
    // A suspended thread's wait counts too: it ends on time, and pickNext keeps the thread off the
    // CPU until it is resumed.
    if (t->r->state == RunState::kWaiting && at && (!next || *at < *next)) next = at;
  }
  return next;
}

// Collects and sorts before ending any wait, since ending one clears the deadline the sort reads.
// At clock 500, deadlines 500 (waitSeq 7), 500 (waitSeq 4) and 450 end in the order 450, waitSeq
// 4, waitSeq 7.
void Scheduler::fireDue() {
  std::vector<SimThread*> due;
  for (const auto& [id, t] : threads_) {
    if (t->r->state == RunState::kWaiting && t->deadline() && *t->deadline() <= clock_) due.push_back(t.get());
  }
  std::sort(due.begin(), due.end(), [](const SimThread* a, const SimThread* b) {
    return *a->deadline() != *b->deadline() ? *a->deadline() < *b->deadline() : a->r->waitSeq < b->r->waitSeq;
  });
  for (SimThread* t : due) {
    // An earlier time-out may have handed a semaphore to this one already.
    if (t->r->state != RunState::kWaiting || !t->deadline() || *t->deadline() > clock_) continue;
    if (t->r->waitType == kWaitTypeSemaphore) {
      // Looked up before finishWait, which resets waitId to 0.
      SemaphoreRecord* semaphore = findSemaphoreLocked(t->r->waitId);
      finishWait(*t, error::kWaitTimeout, true);
      // With this waiter gone, the count it could not get may be enough for another.
      if (semaphore != nullptr) handOver(*semaphore);
    } else {
      // For the other waits the time running out is an ordinary end, so the result is 0.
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
  // Tested here rather than through selfForBlockingCall, which refuses every wait during a hold,
  // even one with whileHeld set.
  if (holdDepth_ > 0 && !spec.whileHeld) {
    fail(std::string(call) + " in thread \"" + me->name() +
         "\" during the suspend sequence, where no thread may block");
  }
  me->modelWait = spec;
  // Of the model's waits only the vertical blank's call answers nothing but
  // the wait's end, so only it goes on from a record alone.
  block(*me, lock, spec.waitType, 0, spec.until, call, spec.waitType == kWaitTypeVblank);
  return me->has(kThreadTimedOut) ? WaitEnd::kTimeReached : WaitEnd::kReleased;
}

// Ends only model and vertical blank waits, not sleeps, delays or semaphore waits. A simulated
// caller may lose the CPU in here to the thread it released, and then returns only when it is
// picked again.
bool Scheduler::release(SceUID id) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (t == nullptr || t->r->state != RunState::kWaiting ||
      (t->r->waitType != kWaitTypeModel && t->r->waitType != kWaitTypeVblank)) {
    return false;
  }
  finishWait(*t, 0, false);
  preemptIfNeeded(lock, "a model service's release");
  return true;
}

// The run loop reads deadlines afresh whenever no thread is ready, so nothing has to be woken.
// With no time given, the wait lasts until release().
bool Scheduler::setWaitDeadline(SceUID id, std::optional<u64> until) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (t == nullptr || t->r->state != RunState::kWaiting ||
      (t->r->waitType != kWaitTypeModel && t->r->waitType != kWaitTypeVblank)) {
    return false;
  }
  t->setDeadline(until);
  t->modelWait.until = until;
  return true;
}

void Scheduler::holdSwitches() {
  Lock lock(mutex_);
  SimThread* me = self();
  if (me == nullptr) fail("holdSwitches from the test's own thread");
  // During a hold no other thread can be running, so a nested call can only store the same owner
  // again.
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
    // Threads that became ready during the hold get their chance to preempt now, not before the
    // outermost release.
    preemptIfNeeded(lock, "the end of an exclusive section");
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
  // Set before the caller leaves the CPU, so that pickNext finds nobody from here on.
  off_ = true;
  if (SimThread* me = self()) {
    // The caller stays ready for ever; shutdown unwinds it.
    me->r->state = RunState::kReady;
    me->r->readySeq = --root_->frontSeq;
    leaveCpu(*me, lock, "standby", false);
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
    // A thread deleted before it ever ran has no host thread and is dropped at once; one still
    // unwinding stays for a later round.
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

// Dooms and wakes every host thread, joins them, then drops the objects. A second call returns at
// once, so the destructor may follow an earlier explicit shutdown.
void Scheduler::shutdown() {
  if (SimThread* me = self()) fail("shutdown from the simulated thread \"" + me->name() + "\"");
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
  // The threads need the mutex to leave their waits and finish hostMain, so joining them with it
  // held would never end.
  lock.unlock();
  for (SimThread* t : hosts) t->host.join();
  lock.lock();
  // Only after the joins: destroying a std::thread that is still joinable terminates the process.
  threads_.clear();
  retired_.clear();
  semaphores_.clear();
  bodies_.clear();
}

// Turning recording off keeps the switches already recorded.
void Scheduler::recordSwitches(bool on) {
  Lock lock(mutex_);
  recordSwitches_ = on;
}

std::vector<SwitchRecord> Scheduler::switches() const {
  Lock lock(mutex_);
  return switches_;
}

}  // namespace model
