// The thread manager's records in kernel memory, as the console keeps its
// thread control blocks and semaphores in partition 1: a state image holds
// them, so a restore brings back every thread and semaphore as they were at
// the save. Memory is the truth; the scheduler's host maps only index it and
// are rebuilt from it after a restore (Scheduler::reconcileWithMemory).
//
// One root record at kThreadManRoot (the first thing the model reserves in
// its kernel area) names the two tables, with a magic word and the layout's
// version, so that a restore of another layout is refused by name. An id is
// its record's address with a 6-bit reuse count of the slot
// (model/kernel/kernel_record_ids.h); a free slot keeps its last id, so the
// count lives on.
#pragma once
#include <cstddef>

#include "model/kernel/kernel_record_ids.h"
#include "model/memory/memory_layout.h"
#include "platform/host_cpu.h"
#include "platform/types.h"

namespace model {

// The scheduler reserves its root first, so it sits at the start of the
// model's kernel area in every boot of every build.
inline constexpr ConsoleAddress kThreadManRoot = layout::kModelArea;
// "THMN": the root record of the thread manager's tables.
inline constexpr u32 kThreadManMagic = 0x4e4d4854;
// Bumped whenever a record's layout changes: an image of another layout is
// refused rather than read wrongly.
inline constexpr u32 kThreadManLayoutVersion = 2;
// The type words of a live record ("THRD", "SEMA") and of a free slot.
inline constexpr u32 kThreadRecordType = 0x44524854;
inline constexpr u32 kSemaphoreRecordType = 0x414d4553;
inline constexpr u32 kFreeRecordType = 0;
// As many threads and semaphores as the model's scenarios make with room to
// spare; a creation beyond them fails as the console's does when its heap is
// full.
inline constexpr u32 kThreadCapacity = 128;
inline constexpr u32 kSemaphoreCapacity = 128;
inline constexpr u32 kNameBytes = 32;
inline constexpr u32 kRecordAlignment = 32;

enum class RunState : u32 { kDormant = 0, kReady = 1, kRunning = 2, kWaiting = 3 };

// ThreadRecord::flags.
inline constexpr u32 kThreadSuspended = 1u << 0;
inline constexpr u32 kThreadHasArgument = 1u << 1;
inline constexpr u32 kThreadHasDeadline = 1u << 2;
inline constexpr u32 kThreadTimedOut = 1u << 3;
// The context holds the registers of emulated code that called the kernel
// call named by `place` directly, and that call can be resumed from the
// record alone (its result is the wait's).
inline constexpr u32 kThreadContextSaved = 1u << 4;
// A host thread runs (or ran) the body since the last start: the thread has a
// place that only its host stack knows, unless the context is saved.
inline constexpr u32 kThreadLaunched = 1u << 5;
inline constexpr u32 kThreadHasCallDeadline = 1u << 6;
// The context holds the registers of emulated code that called a kernel call
// itself, but the call goes on in host code after its wait: a restore keeps
// the host thread where it stands in the same place, and the code then goes
// on with these registers and the call's result.
inline constexpr u32 kThreadContextHeld = 1u << 7;

struct ThreadRecord {
  u32 type;      // kThreadRecordType, or kFreeRecordType
  SceUID id;     // its own id (also kept in a free slot: the reuse count lives on)
  u32 created;   // creation order among all threads
  u32 flags;
  s64 readySeq;  // order among ready threads of one priority
  s64 waitSeq;   // order among waiters
  u64 deadline;      // when the wait ends by itself (kThreadHasDeadline)
  u64 callDeadline;  // the time-out the waiting call set, kept after the wait ends
  char name[kNameBytes];
  u32 attribute;
  s32 initPriority;
  s32 priority;
  RunState state;
  s32 waitType;
  SceUID waitId;     // the semaphore waited on
  s32 waitCount;     // the count asked of it
  s32 waitResult;    // what the wait (or the preempted call) answers
  s32 wakeupCount;
  s32 exitStatus;
  ConsoleAddress stackBase;
  u32 stackSize;
  ConsoleAddress argumentAddress;
  u32 argumentSize;
  CodeAddress entry;              // emulated code's entry; 0 for a host body
  ConsoleAddress timeoutAddress;  // sceKernelWaitSema's time-out word, 0 if none
  // Where the thread stands while it does not run: the kernel call it is in
  // (or "running"), for the check of host-code threads at a restore and its
  // failure.
  char place[kNameBytes];
  s32 blockedWaitType;   // the wait the thread left the CPU for (kWaitTypeNone when preempted),
  SceUID blockedWaitId;  // kept once the wait has ended
  platform::host::CpuRegisters context;  // kThreadContextSaved or kThreadContextHeld
  u32 reserved[7];
};
static_assert(offsetof(ThreadRecord, readySeq) % 8 == 0 && offsetof(ThreadRecord, deadline) % 8 == 0);
static_assert(sizeof(ThreadRecord) % kRecordAlignment == 0);

struct SemaphoreRecord {
  u32 type;  // kSemaphoreRecordType, or kFreeRecordType
  SceUID id;
  u32 created;
  u32 attribute;
  s32 count;
  s32 maximum;
  s32 waiters;  // how many threads wait on it (the threads' records say who, in waitSeq order)
  u32 reserved;
  char name[kNameBytes];
};
static_assert(sizeof(SemaphoreRecord) % kRecordAlignment == 0);

struct ThreadManRootRecord {
  u32 magic;    // kThreadManMagic
  u32 version;  // kThreadManLayoutVersion
  ConsoleAddress threads;     // the thread table
  u32 threadCapacity;
  u32 threadRecordBytes;
  ConsoleAddress semaphores;  // the semaphore table
  u32 semaphoreCapacity;
  u32 semaphoreRecordBytes;
  s64 seq;       // the ready and wait order's counter
  s64 frontSeq;  // preempted threads go before their equals
  u32 created;   // objects made so far (their creation order)
  u32 reserved[3];
};
static_assert(sizeof(ThreadManRootRecord) % kRecordAlignment == 0);

}  // namespace model
