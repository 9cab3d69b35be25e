// SysMemForKernel's partition calls and sceSuspendForKernel's volatile memory,
// handed to the running console's partitions.
#include "model/console.h"
#include "model/kernel/partitions.h"
#include "platform/kernel.h"

namespace {
// Each C entry point looks up the current console's Partitions afresh on every call and returns
// its answer unchanged, so nothing is kept here between calls and argument checks and error codes
// are left to Partitions.
model::Partitions& partitions() { return model::Console::current().partitions(); }
}  // namespace

extern "C" {

SceUID sceKernelAllocPartitionMemory(SceUID partition, const char* name, s32 placement,
                                     SceSize size, void* address) {
  return partitions().allocate(partition, name, placement, size, address);
}
void* sceKernelGetBlockHeadAddr(SceUID block) { return partitions().headAddress(block); }
s32 sceKernelFreePartitionMemory(SceUID block) { return partitions().free(block); }

s32 sceKernelVolatileMemTryLock(s32 unused, void** address, s32* size) {
  return partitions().volatileTryLock(unused, address, size);
}
// While the volatile memory has a holder, Power::holdReasons sets kHeldByVolatileLock and the
// phase-1 loop goes another round, so a suspend cannot reach its freeze until the lock is given
// back.
s32 sceKernelVolatileMemUnlock(s32 unused) { return partitions().volatileUnlock(unused); }

}  // extern "C"
