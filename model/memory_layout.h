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
// The 4 MiB volatile memory that sceKernelVolatileMemTryLock hands out.
inline constexpr u32 kVolatileMemory = 0x88400000;
inline constexpr u32 kVolatileMemorySize = 0x00400000;
// Partition 2 (user): the game's memory.
inline constexpr u32 kUserPartition = 0x88800000;
inline constexpr u32 kUserPartitionSize = 0x01800000;
// Partition 8, on models other than 0: the top 4 MiB of the upper memory.
inline constexpr u32 kExtraPartition = 0x8BC00000;
inline constexpr u32 kExtraPartitionSize = 0x00400000;

// Where emulated code returns to when the model called it: never executed.
inline constexpr u32 kReturnSentinel = 0x883FFFF0;

static_assert(kKernelPartition + kKernelPartitionSize == kModelArea);
static_assert(kModelArea + kModelAreaSize == kHostCode);
static_assert(kHostCode + kHostCodeSize == kVolatileMemory);
static_assert(kVolatileMemory + kVolatileMemorySize == kUserPartition);
static_assert(kUserPartition + kUserPartitionSize == platform::kMainMemory + platform::kMainMemorySize);

}  // namespace model::layout
