/*
 * Keeps the video memory's contents across a suspend. The registered handler copies them out at
 * one event and back at another, while loseVideoMemory() overwrites them with noise. That call
 * belongs between the two copies: earlier, the noise would be saved; later, it would replace the
 * restored picture.
 */
#include "model/devices/edram_copy.h"

#include <cstring>

#include "model/console.h"
#include "model/kernel/driver_event_handler.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "model/kernel/suspend_events.h"
#include "platform/address.h"

namespace model {
namespace {

VideoMemoryCopies copies;

// The driver's handler, as the kernel calls it: event, name, parameter, result.
u32 graphicsEventHandler(u32 event, u32, u32, u32) {
  Memory& memory = Console::current().memory();
  u8* video = memory.bytes(platform::kVideoMemory, kVideoMemoryCopySize);
  u8* copy = memory.bytes(kVideoMemoryCopy, kVideoMemoryCopySize);
  if (event == suspend_event::kCopyVideoMemory) {
    std::memcpy(copy, video, kVideoMemoryCopySize);
    ++copies.saved;
  } else if (event == suspend_event::kRestoreVideoAndMediaEngine) {
    std::memcpy(video, copy, kVideoMemoryCopySize);
    ++copies.restored;
  }
  return 0;
}

}  // namespace

VideoMemoryCopies& videoMemoryCopies() { return copies; }

void registerGraphicsSuspend(Console& console) {
  // The counters are shared by the whole process, so registering starts them again from zero.
  copies = {};
  registerDriverEventHandler(console, "ge_suspend", platform::codeAddressOf<&graphicsEventHandler>());
}

void loseVideoMemory(Console& console) {
  u8* video = console.memory().bytes(platform::kVideoMemory, kVideoMemoryCopySize);
  // The seed is fixed, so each call writes the same noise and runs stay repeatable.
  u32 noise = 0x9e3779b9u;
  for (u32 i = 0; i < kVideoMemoryCopySize; i += 4) {
    noise = noise * 1664525u + 1013904223u;
    std::memcpy(video + i, &noise, 4);
  }
}

}  // namespace model
