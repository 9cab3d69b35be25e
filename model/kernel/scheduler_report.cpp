// What the scheduler tells about its threads: the kernel's status record and id
// list, and the text reports of tests and failures.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/fail.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/scheduler_objects.h"

namespace model {
namespace {

// Each case matches the whole value, so the combined "waiting | suspended" needs its own line, and
// a mix without one is printed as a hex number.
std::string stateName(u32 status) {
  switch (status) {
    case platform::kThreadRunning: return "running";
    case platform::kThreadReady: return "ready";
    case platform::kThreadWaiting: return "waiting";
    case platform::kThreadSuspended: return "suspended";
    case platform::kThreadWaiting | platform::kThreadSuspended: return "waiting and suspended";
    case platform::kThreadDormant: return "dormant";
    default: return "status " + hexWord(status);
  }
}

}  // namespace

// Suspension is a flag beside the run state, not a state of its own. A ready thread that is
// suspended reports only the suspended bit, a waiting one reports both bits, and for a running or
// dormant thread the flag is not looked at.
u32 Scheduler::statusBits(const SimThread& thread) const {
  switch (thread.r->state) {
    case RunState::kDormant: return platform::kThreadDormant;
    case RunState::kRunning: return platform::kThreadRunning;
    case RunState::kReady:
      return thread.has(kThreadSuspended) ? platform::kThreadSuspended : platform::kThreadReady;
    case RunState::kWaiting:
      return platform::kThreadWaiting | (thread.has(kThreadSuspended) ? platform::kThreadSuspended : 0u);
  }
  // A state that no case names gives 0, which stateName prints as a bare status number.
  return 0;
}

// Empty for a thread that does not wait; describeLocked relies on that to leave out the ", on ..."
// part. The caller holds mutex_, since the semaphore table is searched here.
std::string Scheduler::waitDescription(const SimThread& thread) const {
  if (thread.r->state != RunState::kWaiting) return "";
  std::string text;
  switch (thread.r->waitType) {
    case kWaitTypeSleep: text = "sleeping until woken"; break;
    case kWaitTypeDelay: text = "a delay"; break;
    case kWaitTypeSemaphore: {
      // The wait names its semaphore only by id, so the lookup can come back null; name and count
      // then print as "?" and the report still gets written.
      const SemaphoreRecord* s = findSemaphoreLocked(thread.r->waitId);
      text = "semaphore \"" + (s != nullptr ? std::string(s->name) : std::string("?")) + "\" (id " +
             hexWord(static_cast<u32>(thread.r->waitId)) + ", wants " + std::to_string(thread.r->waitCount) +
             ", count " + (s != nullptr ? std::to_string(s->count) : std::string("?")) + ")";
      break;
    }
    default:
      text = thread.modelWait.what + (thread.modelWait.idle ? " (idle)" : "");
      break;
  }
  // Not every wait has a deadline: sleepThread, for one, gives block none.
  if (thread.deadline()) text += " until " + std::to_string(*thread.deadline()) + " us";
  return text;
}

ThreadSnapshot Scheduler::snapshot(const SimThread& thread) const {
  return ThreadSnapshot{thread.id,          thread.name(),      thread.r->attribute,
                        thread.r->priority, statusBits(thread), waitDescription(thread),
                        thread.r->wakeupCount, thread.r->exitStatus};
}

std::vector<ThreadSnapshot> Scheduler::threads() const {
  Lock lock(mutex_);
  std::vector<ThreadSnapshot> list;
  for (const SimThread* t : byCreation()) list.push_back(snapshot(*t));
  return list;
}

std::optional<ThreadSnapshot> Scheduler::thread(SceUID id) const {
  Lock lock(mutex_);
  const SimThread* t = findThreadLocked(id);
  if (t == nullptr) return std::nullopt;
  return snapshot(*t);
}

// Names need not be unique. The search runs in creation order, so the oldest thread of that name
// wins; a miss comes back as an error code in place of an id.
SceUID Scheduler::findThread(const std::string& name) const {
  Lock lock(mutex_);
  for (const SimThread* t : byCreation()) {
    if (t->name() == name) return t->id;
  }
  return error::kUnknownThread;
}

// The caller must fill in status->size before the call: it bounds what is written back. An id of 0
// means the calling thread.
s32 Scheduler::referThreadStatus(SceUID id, platform::ThreadStatus* status) const {
  if (status == nullptr) return error::kThreadIllegalArgument;
  const SceSize size = status->size;
  if (size == 0) return error::kThreadIllegalArgument;
  Lock lock(mutex_);
  const SimThread* t = id == 0 ? self() : findThreadLocked(id);
  // An id of 0 finds nothing only when the caller is not one of the scheduler's threads, hence the
  // different error.
  if (t == nullptr) return id == 0 ? error::kIllegalContext : error::kUnknownThread;

  // Zeroed first, so that a field not set below reaches the caller as 0 and not as leftover bytes.
  platform::ThreadStatus record{};
  // The caller's own size goes back, because the copy at the end overwrites the size field too.
  record.size = size;
  // The precision stops the read at the end of the record's array, even if a name fills it without
  // a terminator.
  std::snprintf(record.name, sizeof record.name, "%.*s", static_cast<int>(sizeof t->r->name), t->r->name);
  record.attribute = t->r->attribute;
  record.status = statusBits(*t);
  record.entry = t->r->entry;  // 0 for a host function, which has no console address
  record.stack = t->r->stackBase;
  record.stackSize = static_cast<s32>(t->r->stackSize);
  record.initPriority = t->r->initPriority;
  record.currentPriority = t->r->priority;
  // The state decides whether the wait fields are current: removeFromWaits, for one, ends a wait
  // but leaves waitId as it was.
  record.waitType = t->r->state == RunState::kWaiting ? t->r->waitType : kWaitTypeNone;
  record.waitId = t->r->state == RunState::kWaiting ? t->r->waitId : 0;
  record.wakeupCount = t->r->wakeupCount;
  record.exitStatus = t->r->exitStatus;
  // A caller's shorter record gets the part that fits.
  std::memcpy(status, &record, std::min<SceSize>(size, sizeof record));
  return 0;
}

// A capacity of 0 with a null buffer is allowed and asks for the count alone.
s32 Scheduler::idList(s32 kind, SceUID* ids, s32 capacity, s32* count) const {
  if (capacity < 0 || (ids == nullptr && capacity > 0)) return error::kThreadIllegalArgument;
  Lock lock(mutex_);
  std::vector<SceUID> all;
  if (kind == platform::kIdListThreads) {
    for (const SimThread* t : byCreation()) all.push_back(t->id);
  } else if (kind == kIdListSemaphores) {
    // The table is walked in its own order, so the records are sorted by creation to match what
    // byCreation gives for threads.
    std::vector<const SemaphoreRecord*> list;
    for (const auto& [id, s] : semaphores_) list.push_back(s);
    std::sort(list.begin(), list.end(),
              [](const SemaphoreRecord* a, const SemaphoreRecord* b) { return a->created < b->created; });
    for (const SemaphoreRecord* s : list) all.push_back(s->id);
  } else {
    return error::kIllegalIdKind;
  }
  // The buffer takes what fits; the count tells how many there are.
  const usize written = std::min<usize>(all.size(), static_cast<usize>(capacity));
  // With 5 threads and a capacity of 3, the first 3 ids are written and the count says 5, so a
  // caller can tell that its buffer was too small.
  std::copy_n(all.begin(), written, ids);
  if (count != nullptr) *count = static_cast<s32>(all.size());
  return 0;
}

// Takes no lock itself, so that code already holding mutex_ can use it; describeThreads is the
// entry for everyone else.
std::string Scheduler::describeLocked() const {
  std::string text = "threads at " + std::to_string(clock_) + " us";
  if (asleep_) text += ", console asleep";
  if (off_) text += ", console off (standby)";
  if (holdDepth_ > 0) {
    const SimThread* owner = findThreadLocked(holdOwner_);
    text += ", switches held by \"" + (owner != nullptr ? owner->name() : std::string("?")) + "\"";
  }
  text += threads_.empty() ? ": none\n" : ":\n";
  for (const SimThread* t : byCreation()) {
    const u32 status = statusBits(*t);
    text += "  \"" + t->name() + "\" id " + hexWord(static_cast<u32>(t->id)) + " priority " +
            std::to_string(t->r->priority) + ": " + stateName(status);
    const std::string on = waitDescription(*t);
    if (!on.empty()) text += ", on " + on;
    text += "\n";
  }
  return text;
}

std::string Scheduler::describeThreads() const {
  Lock lock(mutex_);
  return describeLocked();
}

}  // namespace model
