#include "menu/shots/image_memory.h"

#include "menu/core/menu_state.h"

#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {
namespace {

// Every image block carries this name, as the kernel lists it.
constexpr char kShotBlockName[] = "shot_blk";
// Partition 8, 4 MiB of the upper memory below its top, exists on every model
// but the first.
constexpr SceUID kExtraPartition = 8;
// Partition 1, the kernel's own.
constexpr SceUID kKernelPartition = 1;
// Model 0 has no upper memory and so no partition 8.
constexpr s32 kFirstModel = 0;
// sceKernelApplicationType while a game runs: only then is the volatile memory
// free for the menu to borrow (the system's own screens use it otherwise).
constexpr s32 kGameApplicationType = 0x200;
constexpr u32 kAlignmentSlack = kShotBlockAlignment - 1;

u32 alignUp(u32 address) { return (address + kAlignmentSlack) & ~kAlignmentSlack; }

}  // namespace

void* allocPartitionBlock(u32 size, const char* name, SceUID partition, s32 type, SceUID* blockId) {
  if (size == 0 || size > 0xFFFFFFFFu - kAlignmentSlack) return nullptr;
  *blockId = sceKernelAllocPartitionMemory(partition, name, type, size + kAlignmentSlack, nullptr);
  if (*blockId < 0) return nullptr;
  void* head = sceKernelGetBlockHeadAddr(*blockId);
  if (head == nullptr) {
    sceKernelFreePartitionMemory(*blockId);
    *blockId = -1;
    return nullptr;
  }
  return platform::toPointer<void>(alignUp(platform::pointerToAddress(head)));
}

void* tryLockVolatile(u32 size) {
  void* address = nullptr;
  s32 available = 0;
  if (sceKernelVolatileMemTryLock(0, &address, &available) != 0) return nullptr;
  if (address != nullptr && available > 0) {
    const u32 start = platform::pointerToAddress(address);
    const u32 skipped = alignUp(start) - start;
    if (static_cast<u32>(available) >= skipped && static_cast<u32>(available) - skipped >= size) {
      return platform::toPointer<void>(start + skipped);
    }
  }
  // Too small for this image: the memory goes back at once.
  sceKernelVolatileMemUnlock(0);
  return nullptr;
}

void* allocShotBlock(u32 size, SceUID* blockId) {
  if (size == 0) return nullptr;
  const s32 model = sceKernelGetModel();
  // As the start entry kept it: InitForKernel may be gone while a game runs.
  const s32 type = menuState().core.init.applicationType;
  if (model > kFirstModel) {
    if (void* block = allocPartitionBlock(size, kShotBlockName, kExtraPartition, platform::kPlaceLow, blockId)) {
      return block;
    }
  }
  if (void* block = allocPartitionBlock(size, kShotBlockName, kKernelPartition, platform::kPlaceLow, blockId)) {
    return block;
  }
  if (type != kGameApplicationType) return nullptr;
  // The id says "volatile memory" by being negative; a failed partition call
  // left a negative error in it, and a refused size left the caller's -1.
  if (*blockId >= 0) *blockId = -1;
  return tryLockVolatile(size);
}

void freeShotBlock(SceUID blockId) {
  if (blockId >= 0) {
    sceKernelFreePartitionMemory(blockId);
  } else {
    sceKernelVolatileMemUnlock(0);
  }
}

}  // namespace velmora
