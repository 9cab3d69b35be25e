// Semaphores: a count up to a maximum, handed to waiters in priority order and,
// among equal priorities, in the order they began to wait. A semaphore is its
// record in kernel memory; who waits on it the waiting threads' records say.
#include <algorithm>
#include <cstdio>

#include "model/console.h"
#include "model/fail.h"
#include "model/memory/memory.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/scheduler_objects.h"

namespace model {

SemaphoreRecord* Scheduler::findSemaphoreLocked(SceUID id) const {
  const auto it = semaphores_.find(id);
  return it == semaphores_.end() ? nullptr : it->second;
}

SemaphoreRecord* Scheduler::newSemaphoreRecord() {
  return claimRecord(semaphoreTable_, kSemaphoreCapacity, root_->semaphores, kSemaphoreRecordType, root_->created);
}

// No queue is kept: the waiters are found by scanning the thread records, so changing a thread's
// state is enough to take it out of line. The result is a separate list, which stays usable while
// the caller ends the waits of the threads in it.
std::vector<SimThread*> Scheduler::waitersOf(SceUID semaphore) const {
  std::vector<SimThread*> waiters;
  for (const auto& [id, t] : threads_) {
    if (t->r->state == RunState::kWaiting && t->r->waitType == kWaitTypeSemaphore && t->r->waitId == semaphore) {
      waiters.push_back(t.get());
    }
  }
  std::sort(waiters.begin(), waiters.end(),
            [](const SimThread* a, const SimThread* b) { return a->r->waitSeq < b->r->waitSeq; });
  return waiters;
}

// The count must start within 0 to maximum, and maximum must be at least 1. A name too long for
// the record's field is cut to fit.
SceUID Scheduler::createSemaphore(const char* name, u32 attribute, s32 initial, s32 maximum) {
  if (name == nullptr) return error::kThreadIllegalArgument;
  if (maximum < 1 || initial < 0 || initial > maximum) return error::kIllegalCount;
  Lock lock(mutex_);
  SemaphoreRecord* semaphore = newSemaphoreRecord();
  if (semaphore == nullptr) return error::kThreadNoMemory;
  std::snprintf(semaphore->name, sizeof semaphore->name, "%s", name);
  semaphore->attribute = attribute;
  semaphore->count = initial;
  semaphore->maximum = maximum;
  semaphores_.emplace(semaphore->id, semaphore);
  return semaphore->id;
}

s32 Scheduler::deleteSemaphore(SceUID id) {
  Lock lock(mutex_);
  SemaphoreRecord* semaphore = findSemaphoreLocked(id);
  if (semaphore == nullptr) return error::kUnknownSemaphore;
  // The waits end while the semaphore is still in the table, and only then is its slot marked
  // free. In the other order, threads would for a while be waiting on an id that names nothing or
  // a reused slot.
  for (SimThread* t : waitersOf(id)) finishWait(*t, error::kWaitDeleted, false);
  semaphore->type = kFreeRecordType;
  semaphores_.erase(id);
  preemptIfNeeded(lock, "sceKernelDeleteSema");
  return 0;
}

// Serves waiters until the first in line wants more than is left. With a count of 3 and two
// waiters of equal priority wanting 2 each, the earlier one is served, the count drops to 1 and
// the later one stays. A waiter wanting 1 behind it gets nothing either.
void Scheduler::handOver(SemaphoreRecord& semaphore) {
  for (;;) {
    const std::vector<SimThread*> waiters = waitersOf(semaphore.id);
    // Refreshed on every round, so the last round leaves the number still waiting in the record.
    semaphore.waiters = static_cast<s32>(waiters.size());
    SimThread* best = nullptr;
    for (SimThread* t : waiters) {
      // A lower number is a higher priority. The strict comparison keeps the earlier waiter on a
      // tie, because the list is in the order the waits began.
      if (best == nullptr || t->r->priority < best->r->priority) best = t;
    }
    // The first in line blocks those behind it until its whole count is there.
    if (best == nullptr || semaphore.count < best->r->waitCount) return;
    // The count is taken here on the waiter's behalf; waitSemaphore takes nothing more after block
    // returns.
    semaphore.count -= best->r->waitCount;
    finishWait(*best, 0, false);
  }
}

s32 Scheduler::signalSemaphore(SceUID id, s32 count) {
  Lock lock(mutex_);
  SemaphoreRecord* semaphore = findSemaphoreLocked(id);
  if (semaphore == nullptr) return error::kUnknownSemaphore;
  if (count < 0) return error::kIllegalCount;
  // Added in 64 bits, since a count of 1 plus 0x7fffffff would overflow 32. A signal that exceeds
  // the maximum is refused whole, with nothing added.
  if (static_cast<s64>(semaphore->count) + count > semaphore->maximum) {
    return error::kSemaphoreOverflow;
  }
  semaphore->count += count;
  handOver(*semaphore);
  preemptIfNeeded(lock, "sceKernelSignalSema");
  return 0;
}

s32 Scheduler::waitSemaphore(SceUID id, s32 count, SceUInt* timeout) {
  Lock lock(mutex_);
  SemaphoreRecord* semaphore = findSemaphoreLocked(id);
  if (semaphore == nullptr) return error::kUnknownSemaphore;
  // A request above the maximum could never be met, so it is refused at once and does not wait.
  if (count < 1 || count > semaphore->maximum) return error::kIllegalCount;
  // A sufficient count is not taken past threads already in line: with a count of 1 and a waiter
  // wanting 2, a call for 1 has to wait as well.
  if (waitersOf(id).empty() && semaphore->count >= count) {
    semaphore->count -= count;
    return 0;
  }
  // A time-out of 0 polls: it never waits.
  if (timeout != nullptr && *timeout == 0) return error::kWaitTimeout;
  SimThread& me = selfForBlockingCall("sceKernelWaitSema");
  // Must be set before blocking, because handOver reads the wanted count from the record.
  me.r->waitCount = count;
  // Kept in the record, so that a wait brought back by a restore writes it too.
  me.r->timeoutAddress =
      timeout != nullptr && console_.memory().contains(timeout) ? console_.memory().addressOf(timeout) : 0;
  // Relative time becomes an absolute deadline. A time-out of 500 at clock 1000 gives 1500; if the
  // wait is met at 1200, the caller's variable is set to 300, and to 0 if it timed out.
  const std::optional<u64> until =
      timeout == nullptr ? std::nullopt : std::optional<u64>(clock_ + *timeout);
  const s32 result = block(me, lock, kWaitTypeSemaphore, id, until, "sceKernelWaitSema", true);
  // The kernel writes back the time that was left.
  if (timeout != nullptr) *timeout = me.has(kThreadTimedOut) ? 0 : static_cast<SceUInt>(*until - clock_);
  return result;
}

// Among equal names the oldest semaphore wins, picked by its creation number because the table is
// not walked in that order.
SceUID Scheduler::findSemaphore(const std::string& name) const {
  Lock lock(mutex_);
  const SemaphoreRecord* first = nullptr;
  for (const auto& [id, s] : semaphores_) {
    if (s->name == name && (first == nullptr || s->created < first->created)) first = s;
  }
  return first != nullptr ? first->id : error::kUnknownSemaphore;
}

// An unknown id gives an empty result, which keeps it apart from a semaphore whose count is 0.
std::optional<s32> Scheduler::semaphoreCount(SceUID id) const {
  Lock lock(mutex_);
  const SemaphoreRecord* semaphore = findSemaphoreLocked(id);
  if (semaphore == nullptr) return std::nullopt;
  return semaphore->count;
}

}  // namespace model
