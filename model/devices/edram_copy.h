// The graphics driver's part of a suspend. The video memory (eDRAM) is
// powered off while the console sleeps, so the driver keeps a copy of it in
// the volatile memory, which lies in main memory (physical 0x08400000) and so
// inside what a state image captures:
//   - at event 0x4005 it saves its context (nothing the model keeps);
//   - at event 0x4003 it copies the whole video memory to the volatile memory
//     (the model's 2 MiB; a slim has 4 MiB of hardware, 2 MiB of it visible);
//   - the power-off loses the video memory's contents (the model fills it
//     with noise at the wake, so that nothing can lean on it surviving);
//   - at event 0x10005 it copies the volatile memory's copy back.
// The volatile memory is the power service's across the suspend (it holds the
// lock): whatever a game had there is gone after a suspend.
#pragma once
#include "model/memory/memory_layout.h"
#include "platform/memory_map.h"
#include "platform/types.h"

namespace model {

class Console;

inline constexpr ConsoleAddress kVideoMemoryCopy = layout::kVolatileMemory;
inline constexpr u32 kVideoMemoryCopySize = platform::kVideoMemorySize;
static_assert(kVideoMemoryCopySize <= layout::kVolatileMemorySize);

// Registers the driver's event handler with the power service (at boot).
void registerGraphicsSuspend(Console& console);
// What the power-off has done to the video memory when the console wakes.
void loseVideoMemory(Console& console);

// How often the driver copied each way since boot, for tests.
struct VideoMemoryCopies {
  u32 saved = 0;
  u32 restored = 0;
};
VideoMemoryCopies& videoMemoryCopies();

}  // namespace model
