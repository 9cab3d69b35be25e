// ThreadManForKernel: the kernel's thread and semaphore calls, carried out by
// the console's scheduler.
#include "model/console.h"
#include "model/kernel/scheduler.h"
#include "platform/kernel.h"

namespace {

// Looks up the current console on each call instead of keeping a reference, so a call reaches the
// scheduler of whichever console is current at that moment.
model::Scheduler& scheduler() { return model::Console::current().scheduler(); }

}  // namespace

extern "C" {

// The options pointer is dropped, so nothing passed there has an effect. The result is the
// scheduler's, handed back unchanged.
SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, s32 priority,
                             s32 stackSize, SceUInt attribute, void* /*options*/) {
  return scheduler().createKernelThread(name, entry, priority, stackSize, attribute);
}

s32 sceKernelStartThread(SceUID thread, SceSize argumentSize, void* argument) {
  return scheduler().startThread(thread, argumentSize, argument);
}

s32 sceKernelExitDeleteThread(s32 status) { return scheduler().exitDeleteThread(status); }

s32 sceKernelTerminateDeleteThread(SceUID thread) {
  return scheduler().terminateDeleteThread(thread);
}

s32 sceKernelDelayThread(SceUInt microseconds) { return scheduler().delayThread(microseconds); }

s32 sceKernelSleepThread() { return scheduler().sleepThread(); }

s32 sceKernelWakeupThread(SceUID thread) { return scheduler().wakeupThread(thread); }

SceUID sceKernelGetThreadId() { return scheduler().currentThreadId(); }

s32 sceKernelChangeThreadPriority(SceUID thread, s32 priority) {
  return scheduler().changeThreadPriority(thread, priority);
}

s32 sceKernelSuspendThread(SceUID thread) { return scheduler().suspendThread(thread); }

s32 sceKernelResumeThread(SceUID thread) { return scheduler().resumeThread(thread); }

s32 sceKernelReferThreadStatus(SceUID thread, platform::ThreadStatus* status) {
  return scheduler().referThreadStatus(thread, status);
}

// Nothing is checked here: ids, capacity and count go on as given, so keeping the written ids
// within capacity rests with idList.
s32 sceKernelGetThreadmanIdList(s32 kind, SceUID* ids, s32 capacity, s32* count) {
  return scheduler().idList(kind, ids, capacity, count);
}

// The options are ignored here too. Initial comes before maximum and both are s32, so swapping
// them would still compile.
SceUID sceKernelCreateSema(const char* name, SceUInt attribute, s32 initial, s32 maximum,
                           void* /*options*/) {
  return scheduler().createSemaphore(name, attribute, initial, maximum);
}

s32 sceKernelDeleteSema(SceUID semaphore) { return scheduler().deleteSemaphore(semaphore); }

s32 sceKernelSignalSema(SceUID semaphore, s32 count) {
  return scheduler().signalSemaphore(semaphore, count);
}

// The timeout goes on as a pointer, null included, so its meaning is decided in waitSemaphore
// alone.
s32 sceKernelWaitSema(SceUID semaphore, s32 count, SceUInt* timeout) {
  return scheduler().waitSemaphore(semaphore, count, timeout);
}

}  // extern "C"
