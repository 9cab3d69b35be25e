// The console's user-mode services as the game calls them: each is an import
// stub that the table generator writes from platform/user_imports.def, under
// these names. Declared here from the kernel's conventions (arguments in
// a0-a3 then t0-t3, the result in v0).
#pragma once
#include "platform/types.h"

namespace square_and_ball {

using ThreadEntry = int (*)(SceSize argumentSize, void* argument);

// What one controller read gives (sceCtrlPeekBufferPositive): 16 bytes.
struct ControllerRecord {
  u32 timeStamp;
  u32 buttons;
  u8 analogX;
  u8 analogY;
  u8 reserved[6];
};
static_assert(sizeof(ControllerRecord) == 16);

}  // namespace square_and_ball

extern "C" {

// The game's entry, which the kernel's module manager calls.
int module_start(SceSize argumentSize, void* argument);

// ThreadManForUser
SceUID sceKernelCreateThread(const char* name, square_and_ball::ThreadEntry entry, s32 priority,
                             s32 stackSize, u32 attribute, void* options);
s32 sceKernelStartThread(SceUID thread, SceSize argumentSize, void* argument);
s32 sceKernelDelayThread(u32 microseconds);
SceUID sceKernelCreateSema(const char* name, u32 attribute, s32 initial, s32 maximum, void* options);
s32 sceKernelSignalSema(SceUID semaphore, s32 count);
s32 sceKernelWaitSema(SceUID semaphore, s32 count, u32* timeout);

// SysMemUserForUser
SceUID sceKernelAllocPartitionMemory(SceUID partition, const char* name, s32 placement, SceSize size,
                                     void* address);
void* sceKernelGetBlockHeadAddr(SceUID block);

// UtilsForUser
void sceKernelDcacheWritebackAll();

// sceDisplay
s32 sceDisplaySetFrameBuf(void* topAddress, s32 bufferWidth, s32 pixelFormat, s32 sync);
s32 sceDisplayWaitVblankStart();

// sceCtrl
s32 sceCtrlPeekBufferPositive(square_and_ball::ControllerRecord* records, s32 count);

// sceDmac: a copy by the DMA controller, which costs the CPU no stores.
s32 sceDmacMemcpy(void* destination, const void* source, SceSize size);

}  // extern "C"
