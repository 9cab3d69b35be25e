// The console's memory map as the modules rely on it. Addresses are in the
// cached kernel segment unless the name says otherwise.
#pragma once
#include "platform/types.h"

namespace platform {

// Main memory: kernel partition, volatile memory and user partition, 32 MiB.
inline constexpr ConsoleAddress kMainMemory = 0x88000000;
inline constexpr u32 kMainMemorySize = 0x02000000;
// The user-segment view of the same bytes.
inline constexpr ConsoleAddress kMainMemoryUser = 0x08000000;
// Upper memory of the later models: 32 MiB above main memory.
inline constexpr ConsoleAddress kUpperMemory = 0x8a000000;
inline constexpr u32 kUpperMemorySize = 0x02000000;
// Video memory, 2 MiB, reached without the segment bits.
inline constexpr ConsoleAddress kVideoMemory = 0x04000000;
inline constexpr u32 kVideoMemorySize = 0x00200000;

// The scratchpad: 16 KiB of fast memory inside the CPU, not part of main
// memory, reached at this address from kernel and user code alike.
inline constexpr ConsoleAddress kScratchpad = 0x00010000;
inline constexpr u32 kScratchpadSize = 0x00004000;

// Segment bits: kernel addresses are 0x8..., their uncached twins 0xA...;
// user addresses become uncached with bit 30 set.
inline constexpr u32 kKernelSegmentBit = 0x80000000;
inline constexpr u32 kKernelUncachedBits = 0xA0000000;
inline constexpr u32 kUserUncachedBit = 0x40000000;
inline constexpr u32 kPhysicalMask = 0x1fffffff;

// Memory-card interface status register; reads as busy or idle (menu freeze).
inline constexpr ConsoleAddress kMemoryCardRegister = 0xBD200038;

}  // namespace platform
