// The system events of a suspend and its resume, in the order the power
// service dispatches them, with the codes the console's modules register for.
// Handlers match by group: a handler is called for an event when its type mask
// shares a bit with the event's code (the usual mask 0x00ffff00 takes them all).
#pragma once
#include "platform/records.h"
#include "platform/types.h"

namespace model::suspend_event {

// Asked first: may the console suspend now?
inline constexpr u32 kQuery = 0x100;
// Phase 2: the console is about to suspend; threads still run.
inline constexpr u32 kPhase2First = 0x200;
inline constexpr u32 kPhase2Last = 0x202;
// Phase 1, after the loop that waits for the locks to go: 0x401 is the event
// the engine sets its wake alarm on.
inline constexpr u32 kPhase1First = 0x400;
inline constexpr u32 kPhase1Last = 0x402;
static_assert(platform::kEventSuspending >= kPhase1First && platform::kEventSuspending <= kPhase1Last);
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
// The resume is complete (the engine and the menu act on it).
inline constexpr u32 kResumeComplete = platform::kEventResumed;

// The type mask the console's own drivers register with.
inline constexpr u32 kDriverTypeMask = 0x00ffff00;

}  // namespace model::suspend_event
