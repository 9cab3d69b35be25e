// The scheduler's host side of threads and semaphores, and the pool their
// stacks come from. Only the scheduler's sources include this.
//
// What a thread or a semaphore is lives in its record in kernel memory
// (scheduler_records.h); a SimThread adds what only the host has: the body
// to run, the host thread behind it and its baton, and the text of a model
// service's wait.
#pragma once
#include <condition_variable>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_records.h"
#include "platform/types.h"

namespace model {

// The baton's holder when no simulated thread runs: the run loop, or the
// test's thread between runs.
inline constexpr SceUID kDriver = 0;

// Where a thread's host side stands while it does not run: the call it left
// the CPU in and the wait it left it for (whether or not that wait has ended
// since). A restore keeps a host-code thread only where it stood so at the save.
struct ThreadPlace {
  s32 waitType = kWaitTypeNone;
  SceUID waitId = 0;
  std::string call;
  bool contextHeld = false;  // in a call its own emulated code made
  bool operator==(const ThreadPlace&) const = default;
};

struct SimThread {
  SceUID id = 0;
  ThreadRecord* r = nullptr;  // the record in kernel memory; `ghost` once the thread is deleted
  ThreadRecord ghost{};
  std::function<int(SceSize, void*)> body;
  // Set for a thread started again from its record after a restore: runs
  // once, in place of the body, when the thread first gets the CPU.
  std::function<int()> resume;

  ModelWait modelWait;  // for kWaitTypeModel and kWaitTypeVblank
  ThreadPlace hostPlace;  // empty call while it runs
  // Kept in its place by a restore: its emulated code goes on with the
  // record's registers once the call it is in returns.
  bool reloadContext = false;

  // The host thread behind it.
  std::thread host;
  std::condition_variable wake;
  bool doomed = false;    // unwind at the next wake
  bool hostLive = false;  // a host thread runs (or is about to run) the body
  bool hostDone = false;  // that host thread has left everything the scheduler owns

  std::string name() const { return r->name; }
  bool has(u32 flag) const { return (r->flags & flag) != 0; }
  void set(u32 flag, bool on) { r->flags = on ? (r->flags | flag) : (r->flags & ~flag); }
  std::optional<u64> deadline() const {
    return has(kThreadHasDeadline) ? std::optional<u64>(r->deadline) : std::nullopt;
  }
  void setDeadline(std::optional<u64> until) {
    set(kThreadHasDeadline, until.has_value());
    r->deadline = until.value_or(0);
  }
};

// The first free slot of a record table (a ThreadRecord or SemaphoreRecord
// table at `tableAddress`) taken as a new record of `type`, or nullptr when
// the table is full. A slot used before makes ids its earlier objects never
// had; `created` counts every object made, for their creation order.
template <typename Record>
Record* claimRecord(Record* table, u32 capacity, ConsoleAddress tableAddress, u32 type, u32& created) {
  for (u32 i = 0; i < capacity; ++i) {
    Record& slot = table[i];
    if (slot.type != kFreeRecordType) continue;
    const u32 reuse = slot.id == 0 ? 0 : reuseOf(slot.id) + 1;
    slot = Record{};
    slot.type = type;
    slot.id = idFor(tableAddress + i * static_cast<u32>(sizeof(Record)), reuse);
    slot.created = ++created;
    return &slot;
  }
  return nullptr;
}

// First-fit allocator over one block of simulated memory.
class StackPool {
 public:
  StackPool(ConsoleAddress base, u32 size);
  // 0 when no free range is large enough.
  ConsoleAddress allocate(u32 size);
  void release(ConsoleAddress address);
  // Everything free but these ranges (address, size): after a restore.
  void rebuild(const std::vector<std::pair<ConsoleAddress, u32>>& used);

 private:
  ConsoleAddress base_;
  u32 size_;
  std::map<ConsoleAddress, u32> free_;
  std::map<ConsoleAddress, u32> used_;
};

}  // namespace model
