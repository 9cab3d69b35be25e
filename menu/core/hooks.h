// The menu's two hooks on the impose driver: its controller read and its
// frame-buffer call.
#pragma once
#include "platform/records.h"
#include "platform/types.h"

namespace velmora {

// The NIDs under which this system version's impose driver imports the
// controller read and the frame-buffer call; `fallback` (the NID2 and NID1
// settings) for versions the tables do not know.
u32 controllerReadNid(s32 systemVersion, u32 fallback);
u32 frameBufferCallNid(s32 systemVersion, u32 fallback);

// Every NID a placement tries, in order: the version's own, the setting, then
// the other NIDs the version table knows for that call.
inline constexpr u32 kMaxHookNids = 8;
struct HookNidList {
  u32 nids[kMaxHookNids];
  u32 count;
};
HookNidList controllerReadCandidates(s32 systemVersion, u32 fallback);
HookNidList frameBufferCallCandidates(s32 systemVersion, u32 fallback);

// Redirect the impose driver's import stub to controllerHook / displayHook,
// found under the first of the candidate NIDs that names one: 0 placed, -1 not
// placed (the driver is not loaded, or imports the call under none of them).
s32 hookController(u32 fallbackNid);
s32 hookDisplay(u32 fallbackNid);

// Stands in for the controller read (records, count) and gives its result;
// while OverlayFlag is 1 it turns button combinations into a MenuRequest and
// hides the menu buttons from the caller while a request is pending.
int controllerHook(platform::CtrlData* records, int count);
// Stands in for the frame-buffer call: flips OverlayFlag, records the frame
// buffer in OverlayFrame, and goes on in the real display function with every
// argument unchanged.
int displayHook(u32 firstArgument, u32 topAddress, s32 bufferWidth, s32 pixelFormat, u32 fifth,
                u32 sixth, u32 seventh, u32 eighth);

// The slot letter the held buttons name (LEFT, UP, DOWN, RIGHT, SQUARE,
// TRIANGLE, CROSS, CIRCLE, START: the first held wins), or -1.
s32 buttonsToSlot(u32 buttons);

}  // namespace velmora
