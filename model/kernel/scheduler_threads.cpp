// Threads: creation, start, end, sleep and wake-up, delay, priority, suspend.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/fail.h"
#include "model/memory/memory.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/scheduler_objects.h"
#include "platform/address.h"

namespace model {
namespace {

// Stacks are handed out in whole blocks of this size.
constexpr u32 kStackGranule = 0x100;
// The argument block at the top of a stack is kept 16-byte aligned, and must
// leave at least this much of the stack free below it.
constexpr u32 kArgumentAlignment = 16;
constexpr u32 kStackLeftBelowArguments = 0x100;

// The highest priority is the smallest number, so it is the lower bound; both ends are allowed.
bool validPriority(s32 priority) {
  return priority >= kHighestPriority && priority <= kLowestPriority;
}

}  // namespace

ThreadRecord* Scheduler::newThreadRecord() {
  return claimRecord(threadTable_, kThreadCapacity, root_->threads, kThreadRecordType, root_->created);
}

// The caller holds mutex_. The pointer is not owned: threads_ keeps the object until retire moves
// it out.
SimThread* Scheduler::findThreadLocked(SceUID id) const {
  const auto it = threads_.find(id);
  return it == threads_.end() ? nullptr : it->second.get();
}

// Sorted by the creation number in the records, because the map's own order is not creation order.
// Needs mutex_ held.
std::vector<const SimThread*> Scheduler::byCreation() const {
  std::vector<const SimThread*> list;
  for (const auto& [id, t] : threads_) list.push_back(t.get());
  std::sort(list.begin(), list.end(), [](const SimThread* a, const SimThread* b) { return a->r->created < b->r->created; });
  return list;
}

// The shared part of the create calls, run with mutex_ held. It returns the new id or an error
// code, and a refused call keeps neither a slot nor a stack. The thread stays dormant until
// startThread.
s32 Scheduler::createLocked(const std::string& name, s32 priority, s32 stackSize, u32 attribute,
                            std::function<int(SceSize, void*)> body, CodeAddress entry) {
  if (shutDown_) fail("thread \"" + name + "\" created after the console's threads were shut down");
  if (!validPriority(priority)) return error::kIllegalPriority;
  if (stackSize < kMinimumStackSize) return error::kIllegalStackSize;
  // Rounds up to whole granules: 0x1234 becomes 0x1300, while 0x1300 stays as it is.
  const u32 size = (static_cast<u32>(stackSize) + kStackGranule - 1) & ~(kStackGranule - 1);
  ThreadRecord* record = newThreadRecord();
  if (record == nullptr) return error::kThreadNoMemory;
  const ConsoleAddress base = stacks_->allocate(size);
  if (base == 0) {
    // The slot was claimed before the stack, so it has to be given back when the pool has no room.
    record->type = kFreeRecordType;
    return error::kThreadNoMemory;
  }
  // The pool hands out memory of ended threads again without clearing it, so an old stack's
  // contents are wiped here.
  std::memset(console_.memory().bytes(base, size), 0, size);

  std::snprintf(record->name, sizeof record->name, "%s", name.c_str());
  record->attribute = attribute;
  record->initPriority = priority;
  record->priority = priority;
  record->state = RunState::kDormant;
  record->stackBase = base;
  record->stackSize = size;
  record->entry = entry;
  auto thread = std::make_unique<SimThread>();
  thread->id = record->id;
  thread->r = record;
  thread->body = body;
  const SceUID id = thread->id;
  // The body is kept twice, in the thread and under its id. The thread's copy is made first, since
  // this move empties the parameter.
  bodies_[id] = std::move(body);
  threads_.emplace(id, std::move(thread));
  return id;
}

SceUID Scheduler::createThread(const std::string& name, s32 priority, u32 attribute,
                               std::function<int()> body, u32 stackSize) {
  Lock lock(mutex_);
  return createLocked(name, priority, static_cast<s32>(stackSize), attribute,
                      [body = std::move(body)](SceSize, void*) { return body(); }, 0);
}

SceUID Scheduler::createKernelThread(const char* name, SceKernelThreadEntry entry, s32 priority,
                                     s32 stackSize, u32 attribute) {
  if (name == nullptr) return error::kThreadIllegalArgument;
  if (entry == nullptr) return error::kIllegalEntry;
  Lock lock(mutex_);
  return createLocked(name, priority, stackSize, attribute,
                      [entry](SceSize size, void* argument) { return entry(size, argument); }, 0);
}

// The body captures the id and looks up stack, argument and entry only when it runs, so it sees
// what the latest startThread put in the record.
std::function<int(SceSize, void*)> Scheduler::emulatedBody(SceUID id, std::string stackOwner) {
  return [this, id, stackOwner](SceSize size, void*) {
    // stackOf takes mutex_ itself, so this call stays outside the locked scope below.
    const std::optional<StackArea> stack = stackOf(id);
    ConsoleAddress argument = 0;
    CodeAddress entry = 0;
    {
      // Held only while the record is read. The emulated code must run without the lock, as it may
      // make scheduler calls that take it.
      Lock lock(mutex_);
      const SimThread* t = findThreadLocked(id);
      argument = t->has(kThreadHasArgument) ? t->r->argumentAddress : 0;
      entry = t->r->entry;
    }
    // The code runs on the thread's own stack, below its argument block, as
    // the console runs it: a restore finds its frames where its record says.
    console_.cpu().setNextStackAt(stack->stackPointer, stack->stackPointer - stack->base, stackOwner);
    // The size is passed on even when there is no argument block; the address is then 0.
    return static_cast<int>(platform::callCode(entry, static_cast<u32>(size), argument));
  };
}

SceUID Scheduler::createEmulatedThread(const char* name, CodeAddress entry, s32 priority, s32 stackSize,
                                       u32 attribute, const std::string& stackOwner) {
  if (name == nullptr) return error::kThreadIllegalArgument;
  if (entry == 0) return error::kIllegalEntry;
  Lock lock(mutex_);
  const s32 id = createLocked(name, priority, stackSize, attribute, nullptr, entry);
  if (id < 0) return id;
  // The body needs the id, which exists only once createLocked has returned, so the thread is made
  // with an empty body and both copies are filled in here. The thread is dormant and the lock
  // still held, so it cannot start in between.
  findThreadLocked(id)->body = bodies_[id] = emulatedBody(id, stackOwner);
  return id;
}

s32 Scheduler::startThread(SceUID id, SceSize argumentSize, const void* argument) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (t == nullptr) return error::kUnknownThread;
  if (t->r->state != RunState::kDormant) return error::kNotDormant;
  // Cleared before anything else, so that an argument block from an earlier start neither reaches
  // this run nor lowers the stack top that stackOf reports.
  t->set(kThreadHasArgument, false);
  t->r->argumentAddress = 0;
  if (argument != nullptr && argumentSize > 0) {
    // The kernel copies the argument block to the top of the new thread's stack.
    const u32 rounded = (argumentSize + kArgumentAlignment - 1) & ~(kArgumentAlignment - 1);
    // The first test catches wrap-around: a size of 0xFFFFFFF8 rounds to 0, which is less than the
    // size. The second keeps the free part: a stack of 0x1000 takes a block of at most 0xF00.
    if (rounded < argumentSize || rounded > t->r->stackSize - kStackLeftBelowArguments) {
      return error::kThreadIllegalArgument;
    }
    // The block ends at the top of the stack: 20 bytes round to 32, so with a stack of 0x1000 it
    // begins at base + 0xFE0.
    t->r->argumentAddress = t->r->stackBase + t->r->stackSize - rounded;
    // The source may be any memory, even this stack, so the copy must allow overlap. Only the real
    // size is copied, not the padding.
    std::memmove(console_.memory().bytes(t->r->argumentAddress, argumentSize), argument, argumentSize);
    t->set(kThreadHasArgument, true);
  }
  t->r->argumentSize = argumentSize;
  // A start begins afresh: a priority changed during an earlier run, wake-ups saved up and a
  // suspension do not carry over.
  t->r->priority = t->r->initPriority;
  t->r->wakeupCount = 0;
  t->set(kThreadSuspended, false);
  makeReady(*t);
  preemptIfNeeded(lock, "sceKernelStartThread");
  return 0;
}

// Takes a thread out of a semaphore's line before its time; other kinds of wait have no one queued
// behind them and are left alone.
void Scheduler::removeFromWaits(SimThread& thread) {
  if (thread.r->state != RunState::kWaiting || thread.r->waitType != kWaitTypeSemaphore) return;
  SemaphoreRecord* semaphore = findSemaphoreLocked(thread.r->waitId);
  // Must come before handOver, which finds waiters by their state and would otherwise still count
  // this thread and could spend the count on it.
  thread.r->state = RunState::kDormant;
  thread.r->waitType = kWaitTypeNone;
  // The one that left may have stood before waiters the count now satisfies.
  if (semaphore != nullptr) handOver(*semaphore);
}

// Takes a thread out of the scheduler: its wait, its hold on switches, its stack, its slot and its
// table entry. The object itself lives on in retired_, so the reference stays valid after the
// call. The caller holds mutex_.
void Scheduler::retire(SimThread& thread) {
  removeFromWaits(thread);
  thread.r->state = RunState::kDormant;
  // A hold belongs to its owner, so it ends with it; left standing, it would name a thread that is
  // gone.
  if (holdDepth_ > 0 && holdOwner_ == thread.id) {
    holdDepth_ = 0;
    holdOwner_ = 0;
    asleep_ = false;
  }
  stacks_->release(thread.r->stackBase);
  // The slot is free again; the host side keeps a copy for its last words.
  thread.ghost = *thread.r;
  // The copy must be made before this line frees the slot, and the pointer moved to it after; a
  // new thread may claim the slot, and whoever still holds this object must not read that thread's
  // record.
  thread.r->type = kFreeRecordType;
  thread.r = &thread.ghost;
  auto it = threads_.find(thread.id);
  retired_.push_back(std::move(it->second));
  threads_.erase(it);
}

// Returns with the host thread joined and the lock held again. A thread without a running host
// thread needs nothing.
void Scheduler::endHost(SimThread& thread, Lock& lock) {
  if (!thread.host.joinable()) return;
  // Unwind its host thread now; the baton stays with the caller meanwhile,
  // so nothing else runs.
  thread.doomed = true;
  thread.wake.notify_one();
  // The host thread needs mutex_ to wake up and unwind, so joining it with the lock held would
  // never finish.
  lock.unlock();
  thread.host.join();
  lock.lock();
  thread.doomed = false;
  thread.hostLive = false;
}

// Does not return to its caller: the exception unwinds the host thread. The exit status is set
// before retire, so that the copy kept there carries it.
s32 Scheduler::exitDeleteThread(s32 status) {
  Lock lock(mutex_);
  SimThread* me = self();
  if (me == nullptr) fail("sceKernelExitDeleteThread from the test's own thread");
  me->r->exitStatus = status;
  retire(*me);
  lock.unlock();
  throw ThreadExit{};
}

s32 Scheduler::terminateDeleteThread(SceUID id) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (t == nullptr) return error::kUnknownThread;
  // A thread cannot end itself this way, since endHost would have it join its own host thread.
  if (t == self()) return error::kIllegalThread;
  retire(*t);
  endHost(*t, lock);
  // The last owner goes only after the join, because the host thread uses the object until then; t
  // is dangling from here on. exitDeleteThread leaves its entry in retired_, as it is still
  // running on that object.
  retired_.erase(std::find_if(retired_.begin(), retired_.end(),
                              [&](const std::unique_ptr<SimThread>& r) { return r.get() == t; }));
  preemptIfNeeded(lock, "sceKernelTerminateDeleteThread");
  return 0;
}

s32 Scheduler::delayThread(u32 microseconds) {
  Lock lock(mutex_);
  SimThread& me = selfForBlockingCall("sceKernelDelayThread");
  // No delay is shorter than the kernel's shortest sleep, so a polling loop
  // costs on the model what it costs on the console (and a delay of 0 still
  // lets the clock move).
  const u64 delay = std::max<u32>(microseconds, kShortestDelayMicroseconds);
  // A delay has no variable to write the remaining time to, so an address left by an earlier
  // semaphore wait is cleared.
  me.r->timeoutAddress = 0;
  return block(me, lock, kWaitTypeDelay, 0, clock_ + delay, "sceKernelDelayThread", true);
}

s32 Scheduler::sleepThread() {
  Lock lock(mutex_);
  SimThread* me = self();
  // Wake-ups that came early are used up first: after two of them, the next two sleeps return at
  // once and the third blocks.
  if (me != nullptr && me->r->wakeupCount > 0) {
    --me->r->wakeupCount;
    return 0;
  }
  SimThread& sleeper = selfForBlockingCall("sceKernelSleepThread");
  sleeper.r->timeoutAddress = 0;
  return block(sleeper, lock, kWaitTypeSleep, 0, std::nullopt, "sceKernelSleepThread", true);
}

s32 Scheduler::wakeupThread(SceUID id) {
  Lock lock(mutex_);
  SimThread* t = id == 0 ? self() : findThreadLocked(id);
  if (t == nullptr) return id == 0 ? error::kIllegalContext : error::kUnknownThread;
  if (t->r->state == RunState::kDormant) return error::kDormant;
  if (t->r->state == RunState::kWaiting && t->r->waitType == kWaitTypeSleep) {
    finishWait(*t, 0, false);
    preemptIfNeeded(lock, "sceKernelWakeupThread");
  } else {
    // The thread is not asleep, even if it waits for something else, so the wake-up is saved for
    // its next sleepThread. No thread became ready, so no switch is considered.
    ++t->r->wakeupCount;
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
  // Only the current priority changes; the next startThread goes back to initPriority. A semaphore
  // waiter is not moved here: handOver reads the priority afresh each time it chooses.
  t->r->priority = priority;
  if (t->r->state == RunState::kReady) t->r->readySeq = ++root_->seq;  // to the end of its new level
  preemptIfNeeded(lock, "sceKernelChangeThreadPriority");
  return 0;
}

s32 Scheduler::suspendThread(SceUID id) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  // The null test matters when the caller is not a scheduler thread: self() is then null too, and
  // an unknown id would pass for the caller itself.
  if (id == 0 || (t != nullptr && t == self())) return error::kIllegalThread;
  if (t == nullptr) return error::kUnknownThread;
  if (t->r->state == RunState::kDormant) return error::kDormant;
  if (t->has(kThreadSuspended)) return error::kAlreadySuspended;
  // Only the flag is set; the run state stays, so a waiting thread goes on waiting while
  // suspended.
  t->set(kThreadSuspended, true);
  return 0;
}

s32 Scheduler::resumeThread(SceUID id) {
  Lock lock(mutex_);
  SimThread* t = findThreadLocked(id);
  if (t == nullptr) return error::kUnknownThread;
  if (!t->has(kThreadSuspended)) return error::kNotSuspended;
  t->set(kThreadSuspended, false);
  // A thread that was ready all along goes behind the others of its priority, as if it had just
  // become ready.
  if (t->r->state == RunState::kReady) t->r->readySeq = ++root_->seq;
  preemptIfNeeded(lock, "sceKernelResumeThread");
  return 0;
}

std::optional<StackArea> Scheduler::stackOf(SceUID id) const {
  Lock lock(mutex_);
  const SimThread* t = findThreadLocked(id);
  if (t == nullptr) return std::nullopt;
  const ConsoleAddress top =
      t->has(kThreadHasArgument) ? t->r->argumentAddress : t->r->stackBase + t->r->stackSize;
  // The pointer is the usable top: below the argument block if there is one, else the end of the
  // stack, rounded down to 16 bytes.
  return StackArea{t->r->stackBase, t->r->stackSize, top & ~(kArgumentAlignment - 1)};
}

std::optional<StackArea> Scheduler::currentStack() const {
  const SimThread* me = self();
  if (me == nullptr) return std::nullopt;
  return stackOf(me->id);
}

// ---- The stack pool ------------------------------------------------------------

StackPool::StackPool(ConsoleAddress base, u32 size) : base_(base), size_(size) { free_.emplace(base, size); }

// Starts over from one free range and cuts out the stacks in use. Each of them must lie inside the
// pool and overlap no other, since the cut assumes that the last free range starting at or before
// the address holds all of it.
void StackPool::rebuild(const std::vector<std::pair<ConsoleAddress, u32>>& used) {
  free_.clear();
  used_.clear();
  free_.emplace(base_, size_);
  for (const auto& [address, size] : used) {
    used_.emplace(address, size);
    // The free range that holds it splits around it.
    auto it = std::prev(free_.upper_bound(address));
    const ConsoleAddress start = it->first;
    const u32 length = it->second;
    // Start and length were copied first, as erasing ends the iterator. Cutting 0x200 bytes at
    // 0x1200 out of 0x800 at 0x1000 leaves 0x200 at 0x1000 and 0x400 at 0x1400.
    free_.erase(it);
    if (address > start) free_.emplace(start, address - start);
    if (start + length > address + size) free_.emplace(address + size, start + length - address - size);
  }
}

// Takes the first free range that is large enough, from the lowest address up, and leaves its tail
// free. A result of 0 means that no single range suffices, even if the total would.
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

// Gives a stack back and joins it with free neighbours, so that larger stacks can be allocated
// again. An address not in use is ignored.
void StackPool::release(ConsoleAddress address) {
  const auto used = used_.find(address);
  if (used == used_.end()) return;
  ConsoleAddress start = address;
  u32 size = used->second;
  used_.erase(used);
  auto next = free_.lower_bound(start);
  if (next != free_.end() && start + size == next->first) {
    size += next->second;
    // Erasing yields the range after the absorbed one, so the step back below still finds the
    // neighbour in front.
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == start) {
      start = previous->first;
      size += previous->second;
      // With 0x100 free at 0x1000 and at 0x1300, releasing 0x200 at 0x1100 leaves a single range
      // of 0x400 at 0x1000.
      free_.erase(previous);
    }
  }
  free_.emplace(start, size);
}

}  // namespace model
