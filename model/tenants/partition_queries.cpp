// SysMemForKernel's partition and block queries and sceSyscon_driver's WLAN
// power, answered from the running console's partitions and tenants.
#include "model/console.h"
#include "model/fail.h"
#include "model/kernel/kernel_errors.h"
#include "model/kernel/partitions.h"
#include "model/tenants/tenants.h"
#include "platform/kernel.h"

namespace {
// Looked up on each call and not cached, so the queries follow whichever console is current.
model::Partitions& partitions() { return model::Console::current().partitions(); }
}  // namespace

extern "C" {

s32 sceKernelQueryMemoryPartitionInfo(SceUID partition, platform::PartitionInfo* info) {
  // The caller must set size before the call; a mismatch is refused before anything is written.
  if (info == nullptr || info->size != sizeof(platform::PartitionInfo)) return model::error::kIllegalArgument;
  const auto extent = partitions().extent(partition);
  if (!extent) return model::error::kIllegalPartition;
  // The extent is a start address and a length, not a start and an end.
  info->startAddress = extent->first;
  info->memorySize = extent->second;
  info->attribute = 0;
  return 0;
}

SceSize sceKernelPartitionMaxFreeMemSize(SceUID partition) {
  // The console reads whatever lies where the partition would be: a caller
  // must have found the partition first.
  if (!partitions().hasPartition(partition)) {
    model::fail("sceKernelPartitionMaxFreeMemSize on partition " + std::to_string(partition) +
                ", which does not exist");
  }
  return partitions().largestFreeRange(partition);
}

// Either output may be null when the caller wants only the other. The result is 0 for whatever
// address is asked, so callers must judge by the ids written.
s32 sceKernelQueryMemoryInfo(ConsoleAddress address, SceUID* partition, SceUID* block) {
  const auto [owner, holder] = partitions().ownerOf(address);
  if (partition != nullptr) *partition = owner;
  if (block != nullptr) *block = holder;
  return 0;
}

s32 sceKernelQueryMemoryBlockInfo(SceUID block, platform::MemoryBlockInfo* info) {
  if (info == nullptr || info->size != sizeof(platform::MemoryBlockInfo)) return model::error::kIllegalArgument;
  const auto found = partitions().block(block);
  // Checked before the first write, so an unknown id leaves the caller's structure untouched.
  if (!found) return model::error::kUnknownBlock;
  for (u32 i = 0; i < platform::kBlockInfoNameBytes; ++i) {
    // Pads short names with zeros and cuts long ones: the second test keeps the last byte zero, so
    // at most kBlockInfoNameBytes - 1 characters are copied.
    info->name[i] = i < found->name.size() && i + 1 < platform::kBlockInfoNameBytes ? found->name[i] : '\0';
  }
  info->attribute = 0;
  info->address = found->address;
  info->blockSize = found->size;
  info->reserved[0] = info->reserved[1] = 0;
  return 0;
}

// Reads the tenants' live flag, which starts from the configuration and follows setWlanPowered.
s32 sceSysconGetWlanPowerStatus() { return model::Console::current().tenants().wlanPowered() ? 1 : 0; }

}  // extern "C"

namespace model {

// Reads the configuration directly, so setWlanPowered has no effect on this answer.
s32 sysconGetHrWakeupStatus() { return Console::current().config().tenants.hrWakeupStatus ? 1 : 0; }

}  // namespace model
