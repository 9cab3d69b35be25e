// After a restore: the threads and semaphores become what their records in
// kernel memory say, as on the console, whose kernel finds its own records
// back in the restored memory.
//
// The records are walked first (each one's range, type and own id checked),
// then every thread is matched with its host side:
//  - a record with no host thread (deleted after the save) gets one: an
//    emulated thread that stood in a kernel call its code made itself goes on
//    in that wait from its saved registers, and when the wait ends its code
//    goes on at the call's return with the result in v0; one that had not yet
//    run starts from its entry;
//  - a host thread with no record (made after the save) is ended, unwound
//    with ThreadExit;
//  - a thread on both sides whose record holds its registers is started again
//    from them the same way, its host thread ended; a dormant one is ended;
//  - a thread whose place only its host stack knows (host code: the host
//    builds of the modules, the model's drivers and services, the toy game)
//    can be kept only where it stood in the same place at the save and now,
//    its wait and its call; anywhere else the run fails naming it. Emulated
//    code in a call whose host code goes on after its wait is kept so too,
//    and goes on with its saved registers once that call returns.
// Waits, counts, wake-up counts, priorities are then as the records say, and
// the ready queue and timed events follow from them; the stacks' free ranges
// are rebuilt from the records.
#include <algorithm>
#include <cstring>

#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/fail.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "model/kernel/scheduler_objects.h"
#include "model/memory/memory.h"

namespace model {
namespace {

// Where the record says the thread left the CPU.
ThreadPlace placeOf(const ThreadRecord& r) {
  return ThreadPlace{r.blockedWaitType, r.blockedWaitId, std::string(r.place, strnlen(r.place, sizeof r.place)),
                     (r.flags & kThreadContextHeld) != 0};
}

std::string describePlace(const ThreadPlace& place) {
  std::string text = (place.waitType != kWaitTypeNone ? "waiting in " : "stopped in ") + place.call;
  if (place.contextHeld) text += " called by its emulated code";
  if (place.waitType != kWaitTypeNone) {
    text += " (wait type " + std::to_string(place.waitType);
    if (place.waitId != 0) text += " on " + hexWord(static_cast<u32>(place.waitId));
    text += ")";
  }
  return text;
}

// A thread that has run since its start and does not hold its registers in
// its record: where it goes on is known only to its host thread.
bool placeOnlyOnHost(const ThreadRecord& r) {
  return r.state != RunState::kDormant && (r.flags & kThreadLaunched) != 0 && (r.flags & kThreadContextSaved) == 0;
}

}  // namespace

void Scheduler::markBeforeHookedCall() {
  Lock lock(mutex_);
  recordsBefore_.assign(reinterpret_cast<const u8*>(root_), reinterpret_cast<const u8*>(root_) + recordsBytes());
}

void Scheduler::reconcileAfterHookedCall() {
  Lock lock(mutex_);
  // Records just as they were: memory is this boot's own, nothing was restored.
  if (recordsBefore_.size() == recordsBytes() &&
      std::memcmp(recordsBefore_.data(), root_, recordsBefore_.size()) == 0) {
    return;
  }
  reconcileLocked(lock);
}

u32 Scheduler::recordsBytes() const {
  return static_cast<u32>(reinterpret_cast<const u8*>(semaphoreTable_ + kSemaphoreCapacity) -
                          reinterpret_cast<const u8*>(root_));
}

std::function<int()> Scheduler::resumeFromRecord(SceUID id) {
  return [this, id] {
    Cpu::Registers registers{};
    ConsoleAddress top = 0;
    ConsoleAddress base = 0;
    std::string name;
    {
      Lock lock(mutex_);
      SimThread* t = findThreadLocked(id);
      ThreadRecord& r = *t->r;
      registers = r.context;
      t->set(kThreadContextSaved, false);
      // The call answers what its wait answered, at its return address.
      registers.gpr[platform::host::kV0] = static_cast<u32>(r.waitResult);
      registers.pc = registers.gpr[platform::host::kRa];
      if (r.timeoutAddress != 0) {
        const bool left = (r.flags & kThreadTimedOut) == 0 && (r.flags & kThreadHasCallDeadline) != 0 &&
                          r.callDeadline > clock_;
        console_.memory().write32(r.timeoutAddress, left ? static_cast<u32>(r.callDeadline - clock_) : 0);
      }
      base = r.stackBase;
      top = ((r.flags & kThreadHasArgument) != 0 ? r.argumentAddress : r.stackBase + r.stackSize) & ~15u;
      name = t->name();
    }
    console_.cpu().runOnStack(registers, top, top - base, "thread " + name + ", gone on from its record");
    return static_cast<int>(registers.gpr[platform::host::kV0]);
  };
}

void Scheduler::afterSoleCall(platform::host::CpuRegisters& registers) {
  SimThread* me = self();
  if (me == nullptr || !me->reloadContext) return;
  Lock lock(mutex_);
  me->reloadContext = false;
  // The saved moment's registers, with what the call answered now, at the
  // saved call's return.
  platform::host::CpuRegisters saved = me->r->context;
  saved.gpr[platform::host::kV0] = registers.gpr[platform::host::kV0];
  saved.gpr[platform::host::kV1] = registers.gpr[platform::host::kV1];
  saved.pc = registers.pc == registers.gpr[platform::host::kRa] ? saved.gpr[platform::host::kRa] : registers.pc;
  registers = saved;
}

void Scheduler::reconcileLocked(Lock& lock) {
  const ThreadManRootRecord& root = *root_;
  if (root.magic != kThreadManMagic || root.version != kThreadManLayoutVersion ||
      root.threadCapacity != kThreadCapacity || root.threadRecordBytes != sizeof(ThreadRecord) ||
      root.semaphoreCapacity != kSemaphoreCapacity || root.semaphoreRecordBytes != sizeof(SemaphoreRecord) ||
      root.threads != console_.memory().addressOf(threadTable_) ||
      root.semaphores != console_.memory().addressOf(semaphoreTable_)) {
    fail("the restored memory holds no thread manager of this layout at " + hexWord(kThreadManRoot) + " (magic " +
         hexWord(root.magic) + ", version " + std::to_string(root.version) + ")");
  }
  SimThread* me = self();

  // The records, each checked: its own id must name its own slot.
  std::map<SceUID, ThreadRecord*> threadRecords;
  for (u32 i = 0; i < kThreadCapacity; ++i) {
    ThreadRecord& r = threadTable_[i];
    if (r.type == kFreeRecordType) continue;
    const ConsoleAddress address = root.threads + i * static_cast<u32>(sizeof(ThreadRecord));
    if (r.type != kThreadRecordType || !idNamesRecord(r.id, address)) {
      fail("the restored thread record at " + hexWord(address) + " is no thread's (type " + hexWord(r.type) + ", id " +
           hexWord(static_cast<u32>(r.id)) + ")");
    }
    // Names end within their field, as the kernel writes them.
    r.name[kNameBytes - 1] = '\0';
    r.place[kNameBytes - 1] = '\0';
    if (r.stackSize == 0 || r.stackBase < stackPoolBase_ || r.stackBase + r.stackSize > stackPoolBase_ + kThreadStackPoolSize) {
      fail("the restored thread record of \"" + std::string(r.name) + "\" has its stack outside the thread stacks");
    }
    threadRecords.emplace(r.id, &r);
  }
  std::map<SceUID, SemaphoreRecord*> semaphoreRecords;
  for (u32 i = 0; i < kSemaphoreCapacity; ++i) {
    SemaphoreRecord& s = semaphoreTable_[i];
    if (s.type == kFreeRecordType) continue;
    const ConsoleAddress address = root.semaphores + i * static_cast<u32>(sizeof(SemaphoreRecord));
    if (s.type != kSemaphoreRecordType || !idNamesRecord(s.id, address)) {
      fail("the restored semaphore record at " + hexWord(address) + " is no semaphore's (type " + hexWord(s.type) +
           ", id " + hexWord(static_cast<u32>(s.id)) + ")");
    }
    s.name[kNameBytes - 1] = '\0';
    semaphoreRecords.emplace(s.id, &s);
  }
  for (const auto& [id, r] : threadRecords) {
    if (r->state == RunState::kWaiting && r->waitType == kWaitTypeSemaphore && semaphoreRecords.count(r->waitId) == 0) {
      fail("the restored thread \"" + std::string(r->name) + "\" waits on semaphore " +
           hexWord(static_cast<u32>(r->waitId)) + ", which has no record");
    }
    if (r->state == RunState::kRunning && (me == nullptr || me->id != id)) {
      fail("the restored thread \"" + std::string(r->name) + "\" was running at the save, but \"" +
           (me != nullptr ? me->name() : std::string("the test's thread")) + "\" goes on from it");
    }
  }
  if (me != nullptr && threadRecords.count(me->id) == 0) {
    fail("the thread \"" + me->name() + "\" that goes on after the restore has no record in the restored memory");
  }

  // Host threads with no record were made after the save: they end.
  std::vector<SimThread*> gone;
  for (auto& [id, t] : threads_) {
    if (threadRecords.count(id) == 0) gone.push_back(t.get());
  }
  for (SimThread* t : gone) {
    t->ghost = *t->r;  // its slot holds another thread now, or nothing
    t->r = &t->ghost;
    auto it = threads_.find(t->id);
    std::unique_ptr<SimThread> owned = std::move(it->second);
    threads_.erase(it);
    endHost(*owned, lock);
  }

  // Every record gets its host side.
  for (const auto& [id, r] : threadRecords) {
    auto it = threads_.find(id);
    SimThread* t = it == threads_.end() ? nullptr : it->second.get();
    const bool resumable = (r->flags & kThreadContextSaved) != 0 && r->entry != 0 &&
                           (r->state == RunState::kWaiting || r->state == RunState::kReady);
    if (t == me && t != nullptr) continue;
    // A record just as it was before the call: its host side still holds.
    const usize offset = static_cast<usize>(reinterpret_cast<const u8*>(r) - reinterpret_cast<const u8*>(root_));
    if (t != nullptr && recordsBefore_.size() == recordsBytes() &&
        std::memcmp(recordsBefore_.data() + offset, r, sizeof(ThreadRecord)) == 0) {
      continue;
    }
    if (t != nullptr && placeOnlyOnHost(*r)) {
      // Only the host stack can go on; it must stand where the record says.
      const ThreadPlace saved = placeOf(*r);
      if (!t->hostLive || t->hostPlace.call.empty() || !(t->hostPlace == saved)) {
        fail("the thread \"" + t->name() + "\" (host code) was " + describePlace(saved) +
             " at the save but is " +
             (t->hostLive && !t->hostPlace.call.empty() ? describePlace(t->hostPlace) : std::string("not under way")) +
             " at the restore: a restore cannot bring back the place of host code");
      }
      t->reloadContext = saved.contextHeld;
      continue;
    }
    if (t == nullptr && placeOnlyOnHost(*r)) {
      fail("the thread \"" + std::string(r->name) + "\" (host code) was " + describePlace(placeOf(*r)) +
           " at the save and is gone at the restore: a restore cannot bring back the place of host code");
    }
    if (t == nullptr) {
      auto made = std::make_unique<SimThread>();
      made->id = id;
      t = made.get();
      threads_.emplace(id, std::move(made));
    } else {
      endHost(*t, lock);
    }
    t->r = r;
    t->resume = nullptr;
    t->hostDone = false;
    if (r->entry != 0) {
      t->body = emulatedBody(id, "thread " + std::string(r->name));
    } else {
      const auto body = bodies_.find(id);
      if (body == bodies_.end() || !body->second) {
        fail("the restored thread \"" + std::string(r->name) + "\" has a host body this boot never made");
      }
      t->body = body->second;
    }
    if (resumable) {
      t->resume = resumeFromRecord(id);
    } else if (r->state != RunState::kDormant) {
      // Started but never run at the save: it runs its body from the start.
      t->set(kThreadLaunched, false);
    }
    if (r->state == RunState::kWaiting && (r->waitType == kWaitTypeModel || r->waitType == kWaitTypeVblank)) {
      t->modelWait = ModelWait{std::string(r->place), t->deadline(), false, r->waitType, false};
    }
  }

  // Semaphores are their records.
  semaphores_ = std::move(semaphoreRecords);
  for (auto& [id, s] : semaphores_) s->waiters = static_cast<s32>(waitersOf(id).size());

  std::vector<std::pair<ConsoleAddress, u32>> used;
  for (const auto& [id, r] : threadRecords) used.emplace_back(r->stackBase, r->stackSize);
  std::sort(used.begin(), used.end());
  for (usize i = 1; i < used.size(); ++i) {
    if (used[i - 1].first + used[i - 1].second > used[i].first) {
      fail("the restored thread records' stacks overlap at " + hexWord(used[i].first));
    }
  }
  stacks_->rebuild(used);
}

}  // namespace model
