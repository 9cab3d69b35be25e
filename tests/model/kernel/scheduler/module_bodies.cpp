/*
 * Supplies thread entries that exit or sleep inside a nested call and count, in marks shared by
 * both, how far they got. A test resets the marks, starts the thread, runs the scheduler and then
 * reads them.
 */
#include "tests/model/kernel/scheduler/module_bodies.h"

#include "platform/kernel.h"

namespace scheduler_test_module {
namespace {

Marks theMarks;
void* theLastArgument;

// Kept out of line so the unwinding really passes through frames built
// without exceptions.
__attribute__((noinline)) void endHere(s32 status) {
  ++theMarks.reachedBeforeEnd;
  sceKernelExitDeleteThread(status);
  ++theMarks.reachedAfterEnd;
}

__attribute__((noinline)) void sleepHere() {
  ++theMarks.reachedBeforeEnd;
  sceKernelSleepThread();
  ++theMarks.reachedAfterEnd;
}

}  // namespace

Marks& marks() { return theMarks; }
void* lastArgument() { return theLastArgument; }

int exitDeleteNested(SceSize, void*) {
  endHere(7);
  // Both frames bump the same counter, so a return at either depth shows.
  ++theMarks.reachedAfterEnd;
  return 1;
}

int sleepNested(SceSize, void*) {
  sleepHere();
  ++theMarks.reachedAfterEnd;
  return 1;
}

int echoArgument(SceSize argumentSize, void* argument) {
  theLastArgument = argument;
  return static_cast<int>(argumentSize);
}

}  // namespace scheduler_test_module
