// The console kernel's services as the modules call them, under the console's
// own names and types. On the console each is an import stub (imports.def); on
// the host the console model implements them.
#pragma once
#include "platform/records.h"
#include "platform/types.h"

using SceKernelThreadEntry = int (*)(SceSize argumentSize, void* argument);

extern "C" {

// LoadCoreForKernel
platform::ModuleRecord* sceKernelFindModuleByName(const char* name);

// ModuleMgrForKernel
SceUID sceKernelLoadModule(const char* path, s32 flags, void* options);
s32 sceKernelStartModule(SceUID module, SceSize argumentSize, void* argument, s32* status,
                         void* options);

// ThreadManForKernel
SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, s32 priority,
                             s32 stackSize, SceUInt attribute, void* options);
s32 sceKernelStartThread(SceUID thread, SceSize argumentSize, void* argument);
// Ends and deletes the calling thread itself, so on success nothing after the call runs.
s32 sceKernelExitDeleteThread(s32 status);
s32 sceKernelTerminateDeleteThread(SceUID thread);
s32 sceKernelDelayThread(SceUInt microseconds);
s32 sceKernelSleepThread();
// A wakeup sent before the thread sleeps is counted, and its next sceKernelSleepThread then
// returns at once.
s32 sceKernelWakeupThread(SceUID thread);
SceUID sceKernelGetThreadId();
s32 sceKernelChangeThreadPriority(SceUID thread, s32 priority);
s32 sceKernelSuspendThread(SceUID thread);
s32 sceKernelResumeThread(SceUID thread);
// Test the state by bits, not by equality: a thread that is both waiting and suspended reads 0x04
// | 0x08 = 0x0c.
s32 sceKernelReferThreadStatus(SceUID thread, platform::ThreadStatus* status);
// The capacity counts ids, not bytes: an array of 64 ids passes 64, not 256.
s32 sceKernelGetThreadmanIdList(s32 kind, SceUID* ids, s32 capacity, s32* count);
SceUID sceKernelCreateSema(const char* name, SceUInt attribute, s32 initial, s32 maximum,
                           void* options);
s32 sceKernelDeleteSema(SceUID semaphore);
s32 sceKernelSignalSema(SceUID semaphore, s32 count);
// The timeout is in microseconds; with a null pointer the wait has no limit.
s32 sceKernelWaitSema(SceUID semaphore, s32 count, SceUInt* timeout);

// IoFileMgrForKernel
SceUID sceIoOpen(const char* path, s32 flags, SceMode mode);
s32 sceIoClose(SceUID fd);
s32 sceIoRead(SceUID fd, void* buffer, SceSize size);
s32 sceIoWrite(SceUID fd, const void* buffer, SceSize size);
// Returns the new position, so offset 0 with kIoSeekEnd yields the file's size.
SceOff sceIoLseek(SceUID fd, SceOff offset, s32 whence);
SceUID sceIoDopen(const char* path);
// Positive while an entry was read, 0 at the end of the directory, negative on error.
s32 sceIoDread(SceUID fd, platform::IoDirent* entry);
s32 sceIoDclose(SceUID fd);
s32 sceIoMkdir(const char* path, SceMode mode);
s32 sceIoRemove(const char* path);
s32 sceIoRename(const char* from, const char* to);
s32 sceIoGetstat(const char* path, platform::IoStat* stat);
s32 sceIoDevctl(const char* device, u32 command, void* input, s32 inputSize, void* output,
                s32 outputSize);
s32 sceIoAssign(const char* device, const char* blockDevice, const char* fileSystem, s32 mode,
                void* argument, s32 argumentSize);
s32 sceIoUnassign(const char* device);
s32 sceIoAddDrv(platform::IoDriver* driver);
s32 sceIoDelDrv(const char* driverName);

// SysMemForKernel
s32 sceKernelGetModel();
s32 sceKernelDevkitVersion();
SceUID sceKernelAllocPartitionMemory(SceUID partition, const char* name, s32 placement,
                                     SceSize size, void* address);
void* sceKernelGetBlockHeadAddr(SceUID block);
s32 sceKernelFreePartitionMemory(SceUID block);
// Negative when the partition does not exist.
s32 sceKernelQueryMemoryPartitionInfo(SceUID partition, platform::PartitionInfo* info);
// Only for a partition the query above found: the call does not check.
SceSize sceKernelPartitionMaxFreeMemSize(SceUID partition);
// Who owns an address: its partition (0 for none) and block (0 when free).
s32 sceKernelQueryMemoryInfo(ConsoleAddress address, SceUID* partition, SceUID* block);
s32 sceKernelQueryMemoryBlockInfo(SceUID block, platform::MemoryBlockInfo* info);

// InitForKernel
s32 sceKernelApplicationType();
s32 sceKernelInitApitype();
s32 sceKernelBootFrom();
// bridgeInitFileName treats a null result as an empty path.
char* sceKernelInitFileName();

// UtilsForKernel
void sceKernelDcacheWritebackAll();
// Also drops the cached lines, so later reads see what hardware has put in memory; a plain
// writeback keeps the lines.
void sceKernelDcacheWritebackInvalidateAll();
void sceKernelIcacheInvalidateAll();

// sceSysEventForKernel
s32 sceKernelRegisterSysEventHandler(platform::SysEventHandler* handler);

// sceSuspendForKernel: the 4 MiB volatile memory; never waits.
s32 sceKernelVolatileMemTryLock(s32 unused, void** address, s32* size);
s32 sceKernelVolatileMemUnlock(s32 unused);

// scePower_driver
s32 scePowerRequestSuspend();
s32 scePowerRequestStandby();
s32 scePowerGetBatteryLifeTime();
s32 scePowerGetBatteryLifePercent();
s32 scePowerGetBatteryChargingStatus();

// sceRtc_driver: ticks are microseconds.
s32 sceRtcGetCurrentTick(u64* tick);
// Seconds are scaled to ticks: adding 60 raises the tick by 60,000,000.
s32 sceRtcTickAddSeconds(u64* result, const u64* tick, u64 seconds);
s32 sceRtcSetAlarmTick(const u64* tick);  // null clears the alarm

// sceDisplay_driver
s32 sceDisplayGetMode(s32* mode, s32* width, s32* height);
// The buffer width is in pixels and can exceed the visible width, so step between rows by it, as
// with 512 for a 480-pixel screen.
s32 sceDisplayGetFrameBuf(void** topAddress, s32* bufferWidth, s32* pixelFormat, s32 sync);
s32 sceDisplayWaitVblankStart();

// sceCtrl_driver
s32 sceCtrlPeekBufferPositive(platform::CtrlData* records, s32 count);

// sceSyscon_driver: 1 while the WLAN is powered.
s32 sceSysconGetWlanPowerStatus();

}  // extern "C"
