// The system events of a suspend and its resume, in the order the power
// service dispatches them, with the codes the console's modules register for.
// Handlers match by group: a handler is called for an event when its type mask
// shares a bit with the event's code (the usual mask 0x00ffff00 takes them all).
#pragma once
#include "platform/records.h"
#include "platform/types.h"

namespace model::suspend_event {

// Asked first: may the console suspend now? An answer below 0 refuses.
inline constexpr u32 kQuery = 0x100;
// Sent after a refused query: no suspend follows.
inline constexpr u32 kQueryCancelled = 0x101;
// Phase 2: the console is about to suspend; threads still run.
inline constexpr u32 kPhase2First = 0x200;
inline constexpr u32 kPhase2Last = 0x202;
// Phase 1: 0x400 once, then 0x401 and 0x402 on every round of the loop that
// waits for the locks to go. 0x401 is the event the engine sets its wake
// alarm on; an answer below 0 at 0x402 is "busy" and holds the loop.
inline constexpr u32 kPhase1Start = 0x400;
inline constexpr u32 kPhase1Round = 0x401;
inline constexpr u32 kPhase1Busy = 0x402;
static_assert(platform::kEventSuspending == kPhase1Round);
// The freeze, with the volatile memory locked by the power service: audio DMA
// stops here.
inline constexpr u32 kFreeze = 0x1000;
// Phase 0, after the freeze, dispatched from the highest code down.
inline constexpr u32 kPhase0First = 0x400F;
inline constexpr u32 kPhase0Last = 0x4000;
// The graphics driver saves its context, the Media Engine its memory.
inline constexpr u32 kSaveGraphicsAndMediaEngine = 0x4005;
// The graphics driver copies the video memory into the volatile memory.
inline constexpr u32 kCopyVideoMemory = 0x4003;
// Resume phase 0, from the lowest code up.
inline constexpr u32 kResumeFirst = 0x10000;
inline constexpr u32 kResumeLast = 0x1000F;
// Video memory and the Media Engine come back from their copies.
inline constexpr u32 kRestoreVideoAndMediaEngine = 0x10005;
// The melt, the freeze undone: audio DMA starts again.
inline constexpr u32 kMelt = 0x40000;
// The resume's later phase; an answer below 0 at its last event is "busy".
inline constexpr u32 kResumeLateFirst = 0x100000;
inline constexpr u32 kResumeLateBusy = 0x100002;
// The resume is complete (the engine and the menu act on it).
inline constexpr u32 kResumeComplete = platform::kEventResumed;

// The type mask the console's own drivers register with.
inline constexpr u32 kDriverTypeMask = 0x00ffff00;

}  // namespace model::suspend_event
