// Holding the game's user threads while the menu is open (UseDelayThread off).
#include "menu/core/game_freeze.h"
#include "menu/core/menu_state.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {
namespace {

// The attribute bits that mark a thread the game created in user mode.
constexpr u32 kUserThreadMask = 0xFF0000FF;
// The middle sixteen bits are ignored: 0x800040FF masks to 0x800000FF and is held, while
// 0x000040FF masks to 0xFF and is not.
constexpr u32 kUserThreadBits = 0x800000FF;
constexpr SceUID kNotHeld = 0;

}  // namespace

s32 holdUserThreads() {
  CoreState& core = menuState().core;
  s32 count = 0;
  const s32 listed = sceKernelGetThreadmanIdList(platform::kIdListThreads, core.heldThreads,
                                                 static_cast<s32>(kThreadListCapacity), &count);
  if (listed < 0) {
    // An empty list makes the later releaseUserThreads do nothing.
    core.heldCount = 0;
    return -1;
  }
  if (count < 0) count = 0;
  if (count > static_cast<s32>(kThreadListCapacity)) count = static_cast<s32>(kThreadListCapacity);
  core.heldCount = count;
  for (s32 i = 0; i < count; ++i) {
    platform::ThreadStatus status{};
    // The kernel needs the structure's size filled in before the call.
    status.size = sizeof status;
    const bool known = sceKernelReferThreadStatus(core.heldThreads[i], &status) >= 0;
    // Threads that cannot be queried or are not user threads are blanked in place, so the release
    // skips them too.
    if (!known || (status.attribute & kUserThreadMask) != kUserThreadBits) core.heldThreads[i] = kNotHeld;
  }
  // Suspending waits until the whole list is sorted, so no status is read after threads have begun
  // to stop.
  for (s32 i = 0; i < count; ++i) {
    if (core.heldThreads[i] != kNotHeld) sceKernelSuspendThread(core.heldThreads[i]);
  }
  return 0;
}

s32 releaseUserThreads() {
  const CoreState& core = menuState().core;
  for (s32 i = 0; i < core.heldCount; ++i) {
    // Resumes just the entries that holdUserThreads kept, so threads created since then are not
    // touched.
    if (core.heldThreads[i] != kNotHeld) sceKernelResumeThread(core.heldThreads[i]);
  }
  return 0;
}

}  // namespace velmora
