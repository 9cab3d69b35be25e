// Semaphores: a count up to a maximum, handed to waiters in priority order and,
// among equal priorities, in the order they began to wait.
#include <algorithm>

#include "model/fail.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/scheduler_objects.h"

namespace model {

SimSemaphore* Scheduler::findSemaphoreLocked(SceUID id) const {
  const auto it = semaphores_.find(id);
  return it == semaphores_.end() ? nullptr : it->second.get();
}

SceUID Scheduler::createSemaphore(const char* name, u32 attribute, s32 initial, s32 maximum) {
  if (name == nullptr) return error::kThreadIllegalArgument;
  if (maximum < 1 || initial < 0 || initial > maximum) return error::kIllegalCount;
  Lock lock(mutex_);
  auto semaphore = std::make_unique<SimSemaphore>();
  semaphore->id = newId();
  semaphore->name = name;
  semaphore->attribute = attribute;
  semaphore->count = initial;
  semaphore->maximum = maximum;
  const SceUID id = semaphore->id;
  semaphores_.emplace(id, std::move(semaphore));
  return id;
}

s32 Scheduler::deleteSemaphore(SceUID id) {
  Lock lock(mutex_);
  SimSemaphore* semaphore = findSemaphoreLocked(id);
  if (semaphore == nullptr) return error::kUnknownSemaphore;
  for (SceUID waiter : semaphore->waiters) {
    if (SimThread* t = findThreadLocked(waiter)) finishWait(*t, error::kWaitDeleted, false);
  }
  semaphores_.erase(id);
  preemptIfNeeded(lock);
  return 0;
}

void Scheduler::handOver(SimSemaphore& semaphore) {
  for (;;) {
    SimThread* best = nullptr;
    for (SceUID id : semaphore.waiters) {
      SimThread* t = findThreadLocked(id);
      if (t == nullptr) continue;
      if (best == nullptr || t->priority < best->priority ||
          (t->priority == best->priority && t->waitSeq < best->waitSeq)) {
        best = t;
      }
    }
    // The first in line blocks those behind it until its whole count is there.
    if (best == nullptr || semaphore.count < best->waitCount) return;
    semaphore.count -= best->waitCount;
    auto& w = semaphore.waiters;
    w.erase(std::remove(w.begin(), w.end(), best->id), w.end());
    finishWait(*best, 0, false);
  }
}

s32 Scheduler::signalSemaphore(SceUID id, s32 count) {
  Lock lock(mutex_);
  SimSemaphore* semaphore = findSemaphoreLocked(id);
  if (semaphore == nullptr) return error::kUnknownSemaphore;
  if (count < 0) return error::kIllegalCount;
  if (static_cast<s64>(semaphore->count) + count > semaphore->maximum) {
    return error::kSemaphoreOverflow;
  }
  semaphore->count += count;
  handOver(*semaphore);
  preemptIfNeeded(lock);
  return 0;
}

s32 Scheduler::waitSemaphore(SceUID id, s32 count, SceUInt* timeout) {
  Lock lock(mutex_);
  SimSemaphore* semaphore = findSemaphoreLocked(id);
  if (semaphore == nullptr) return error::kUnknownSemaphore;
  if (count < 1 || count > semaphore->maximum) return error::kIllegalCount;
  if (semaphore->waiters.empty() && semaphore->count >= count) {
    semaphore->count -= count;
    return 0;
  }
  // A time-out of 0 polls: it never waits.
  if (timeout != nullptr && *timeout == 0) return error::kWaitTimeout;
  SimThread& me = selfForBlockingCall("sceKernelWaitSema");
  me.waitCount = count;
  semaphore->waiters.push_back(me.id);
  const std::optional<u64> until =
      timeout == nullptr ? std::nullopt : std::optional<u64>(clock_ + *timeout);
  const s32 result = block(me, lock, kWaitTypeSemaphore, id, until);
  // The kernel writes back the time that was left.
  if (timeout != nullptr) *timeout = me.timedOut ? 0 : static_cast<SceUInt>(*until - clock_);
  return result;
}

SceUID Scheduler::findSemaphore(const std::string& name) const {
  Lock lock(mutex_);
  for (const auto& [id, s] : semaphores_) {
    if (s->name == name) return id;
  }
  return error::kUnknownSemaphore;
}

std::optional<s32> Scheduler::semaphoreCount(SceUID id) const {
  Lock lock(mutex_);
  const SimSemaphore* semaphore = findSemaphoreLocked(id);
  if (semaphore == nullptr) return std::nullopt;
  return semaphore->count;
}

}  // namespace model
