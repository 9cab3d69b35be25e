// Where the console model keeps things in simulated memory. The console keeps
// its kernel's data in main memory, so the model does the same: a restore of
// main memory brings it back exactly as on the console.
#pragma once
#include "platform/memory_map.h"

namespace model::layout {

// Partition 1 (kernel): blocks from sceKernelAllocPartitionMemory.
inline constexpr u32 kKernelPartition = 0x88000000;
inline constexpr u32 kKernelPartitionSize = 0x00200000;
// The model's own kernel data: module records, tables, console modules' code,
// our modules' state, thread stacks for emulated code. Bump-allocated at boot.
inline constexpr u32 kModelArea = 0x88200000;
inline constexpr u32 kModelAreaSize = 0x001C0000;
// One 16-byte stub per host function: a syscall word naming it, then jr ra.
inline constexpr u32 kHostCode = 0x883C0000;
inline constexpr u32 kHostCodeSize = 0x00040000;
inline constexpr u32 kHostCodeStubBytes = 16;
// Partition 5, the 4 MiB volatile memory that sceKernelVolatileMemTryLock
// hands out whole (physical 0x08400000): where the graphics driver keeps the
// video memory's copy while the console sleeps.
inline constexpr u32 kVolatileMemory = 0x88400000;
inline constexpr u32 kVolatileMemorySize = 0x00400000;
// Partition 2 (user): the game's memory.
inline constexpr u32 kUserPartition = 0x88800000;
inline constexpr u32 kUserPartitionSize = 0x01800000;
// The upper memory of models other than 0, as a slim console lays it out.
// Partition 9 ("extra kernel 2"): where the engine stages its state image.
inline constexpr u32 kExtraKernel2Partition = 0x8A000000;
inline constexpr u32 kExtraKernel2PartitionSize = 0x01800000;
// Partition 8 ("extra kernel"): the kernel modules' spare memory.
inline constexpr u32 kExtraPartition = 0x8B800000;
inline constexpr u32 kExtraPartitionSize = 0x00400000;
// Partition 11 ("extra vshell"): the top 4 MiB, where the Media Engine leaves
// its memory while the console sleeps.
inline constexpr u32 kExtraVshellPartition = 0x8BC00000;
inline constexpr u32 kExtraVshellPartitionSize = 0x00400000;

// Where emulated code returns to when the model called it: never executed.
inline constexpr u32 kReturnSentinel = 0x883FFFF0;

static_assert(kKernelPartition + kKernelPartitionSize == kModelArea);
static_assert(kModelArea + kModelAreaSize == kHostCode);
static_assert(kHostCode + kHostCodeSize == kVolatileMemory);
static_assert(kVolatileMemory + kVolatileMemorySize == kUserPartition);
static_assert(kUserPartition + kUserPartitionSize == platform::kMainMemory + platform::kMainMemorySize);
static_assert(kExtraKernel2Partition == platform::kUpperMemory);
static_assert(kExtraKernel2Partition + kExtraKernel2PartitionSize == kExtraPartition);
static_assert(kExtraPartition + kExtraPartitionSize == kExtraVshellPartition);
static_assert(kExtraVshellPartition + kExtraVshellPartitionSize == platform::kUpperMemory + platform::kUpperMemorySize);

}  // namespace model::layout
