// The words of the kernel's records in memory (the thread manager's tables,
// the memory manager's block records) that may differ between the frames after
// a save and those after its load, each with its reason: the scheduler's
// running counts and the clock in every thread's record, and everything of
// the threads, semaphores and block that carry the plug-ins' outcome (the
// engine writes the file after a save and reports the load after a load; the
// menu waits for that outcome and shows it).
#pragma once
#include <string>
#include <vector>

#include "model/game/game_trace.h"

namespace model {
class Console;
}

namespace moments {

struct OutcomeObjects {
  std::vector<std::string> threads;     // their records and stacks
  std::vector<std::string> semaphores;  // their counts and waiters
  std::vector<std::string> blocks;      // their records
  // Threads that run by the clock: their saved registers and their stacks.
  std::vector<std::string> clockThreads;
};

// Besides: every word on a thread's stack that holds the clock of now (its
// low 32 bits), a time stamp the thread read in this frame (a controller
// record's); the clock moves only while every thread waits, so a frame's
// reads all see the time of the vertical blank that let it run.
void maskKernelRecords(model::Console& console, const OutcomeObjects& outcome, model::TraceMasks& masks);

}  // namespace moments
