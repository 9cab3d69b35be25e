// Thread entries built as module code: no exceptions, reached through the
// kernel's own calls only.
#pragma once
#include "platform/types.h"

namespace scheduler_test_module {

// Set by the bodies; what a test checks after the thread has ended.
struct Marks {
  s32 reachedBeforeEnd;
  s32 reachedAfterEnd;  // must stay 0: the end never returns
};
Marks& marks();

// Calls sceKernelExitDeleteThread(7) two calls deep.
int exitDeleteNested(SceSize argumentSize, void* argument);
// Sleeps two calls deep; woken only to be terminated or shut down.
int sleepNested(SceSize argumentSize, void* argument);
// Copies its argument block into the test's buffer of marks and returns its size.
int echoArgument(SceSize argumentSize, void* argument);
// The last argument pointer echoArgument saw.
void* lastArgument();

}  // namespace scheduler_test_module
