/*
 * Walks the thread manager's tables in simulated memory and the partitions' block list, and adds
 * to the trace masks the address ranges that may differ after a load. The root record comes first,
 * since it gives the place, capacity and stride of the thread and semaphore tables. Names from the
 * outcome lists then decide how much of a thread, semaphore or block is masked. What gets no mask
 * here stays under comparison, so a mask too wide hides a real difference and one too narrow
 * reports a false one.
 */
#include "tests/property/kernel_record_masks.h"

#include <cstddef>
#include <cstring>

#include "model/console.h"
#include "model/fail.h"
#include "model/kernel/block_records.h"
#include "model/kernel/partitions.h"
#include "model/kernel/scheduler_records.h"
#include "model/memory/memory.h"

namespace moments {
namespace {

// Gives a copy, so later changes in the console's memory don't show in it. Copying the bytes
// avoids any demand on alignment, but the record type must be trivially copyable.
template <typename Record>
Record readRecord(model::Console& console, ConsoleAddress address) {
  Record record;
  std::memcpy(&record, console.memory().bytes(address, sizeof record), sizeof record);
  return record;
}

// The comparison stops after kNameBytes characters, so a name field filled to its end needs no
// terminator. Shorter names must match in full: a mere common beginning is not enough.
bool named(const char* name, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    if (std::strncmp(name, n.c_str(), model::kNameBytes) == 0) return true;
  }
  return false;
}

void field(model::TraceMasks& masks, ConsoleAddress address, u32 bytes, const char* reason) {
  masks.words.push_back({address, bytes, reason});
}

}  // namespace

// Appends to `masks` and keeps what the caller already put there.
void maskKernelRecords(model::Console& console, const OutcomeObjects& outcome, model::TraceMasks& masks) {
  using model::ThreadManRootRecord;
  using model::ThreadRecord;
  using model::SemaphoreRecord;
  const auto root = readRecord<ThreadManRootRecord>(console, model::kThreadManRoot);
  // The offsets used below come from the record types compiled in here. With another layout they
  // would fall on other words, so the run stops instead.
  if (root.magic != model::kThreadManMagic || root.version != model::kThreadManLayoutVersion) {
    model::fail("the thread manager's root record is not this layout's: the masks would miss its words");
  }
  constexpr const char* kOrder =
      "the scheduler's running count of readies and waits since boot: it counts the plug-ins' different work "
      "after a save and after a load (only the order it gives among equals matters)";
  field(masks, model::kThreadManRoot + offsetof(ThreadManRootRecord, seq), 16, kOrder);
  for (u32 i = 0; i < root.threadCapacity; ++i) {
    // The stride is read from the root record, not taken from the type's size: slot 2 is at
    // threads + 2 * threadRecordBytes.
    const ConsoleAddress at = root.threads + i * root.threadRecordBytes;
    const auto record = readRecord<ThreadRecord>(console, at);
    if (record.type != model::kThreadRecordType) continue;
    // Asked before the clock threads, so a name in both lists gets the wider mask. The whole
    // record is covered, and the finer masks further down are skipped.
    if (named(record.name, outcome.threads)) {
      field(masks, at, sizeof(ThreadRecord), "a thread that acts on the plug-ins' outcome (see the thread masks)");
      field(masks, record.stackBase, record.stackSize, "the stack of a thread that acts on the plug-ins' outcome");
      continue;
    }
    if (named(record.name, outcome.clockThreads)) {
      field(masks, at + offsetof(ThreadRecord, context), sizeof record.context,
            "the saved registers of a thread that runs by the clock: its count follows where the wake-up fell");
      field(masks, record.stackBase, record.stackSize, "the stack of a thread that runs by the clock");
    } else {
      // The stack is searched word by word for the present time, so the masks must be made at the
      // moment the frame is recorded. Only the low 32 bits count: a clock of 0x100000010 is looked
      // for as 0x00000010.
      const u32 clock = static_cast<u32>(console.now());
      for (u32 offset = 0; offset + 4 <= record.stackSize; offset += 4) {
        if (console.memory().read32(record.stackBase + offset) != clock) continue;
        field(masks, record.stackBase + offset, 4, "a time stamp the thread read in this frame: the clock");
      }
    }
    // These two apply to clock threads and ordinary threads alike.
    field(masks, at + offsetof(ThreadRecord, readySeq), 16, kOrder);
    field(masks, at + offsetof(ThreadRecord, deadline), 16,
          "when a wait ends by the clock: the clock after a load is not the clock after the save");
  }
  for (u32 i = 0; i < root.semaphoreCapacity; ++i) {
    const ConsoleAddress at = root.semaphores + i * root.semaphoreRecordBytes;
    const auto record = readRecord<SemaphoreRecord>(console, at);
    // Semaphores not named are compared in full, and even a named one only loses its count and its
    // waiters.
    if (record.type != model::kSemaphoreRecordType || !named(record.name, outcome.semaphores)) continue;
    field(masks, at + offsetof(SemaphoreRecord, count), 4,
          "a hand-over of the plug-ins: its count follows the request under way (the save's until its file is "
          "written, none after a load)");
    field(masks, at + offsetof(SemaphoreRecord, waiters), 4,
          "a hand-over of the plug-ins: who waits on it follows the threads that act on the outcome");
  }

  for (const model::BlockInfo& block : console.partitions().blocks()) {
    if (!named(block.name.c_str(), outcome.blocks)) continue;
    field(masks, console.partitions().recordAddress(block.id), sizeof(model::BlockRecord),
          "the block a request under way claims: the save holds it until its file is written, a load gives it "
          "back at its resume");
  }
}

}  // namespace moments
