// The two suspend-time routines as the engine carries them: flat images of
// machine code for the console's CPU, built for one place in video memory,
// each entered by a call to that place's first word with no arguments. The
// engine clears the window, copies one image to its start, flushes the caches
// and calls it; the bytes are generated at build time (suspend_images.cpp in
// the build tree) from the cross-compiled routines.
#pragma once
#include "engine/suspend/routine_window.h"
#include "platform/types.h"

namespace ambervale::suspend {

// The window a routine runs in: video memory, which neither routine captures
// or replaces.
inline constexpr ConsoleAddress kRoutineWindow = ROUTINE_WINDOW;
inline constexpr u32 kRoutineWindowSize = ROUTINE_WINDOW_SIZE;
static_assert(kRoutineWindow + kRoutineWindowSize == ROUTINE_WINDOW_END);
// The routines' stack grows down from here (the compressor's 16 KiB
// table included), clear of the window.
inline constexpr ConsoleAddress kRoutineStackTop = ROUTINE_STACK_TOP;
static_assert(kRoutineStackTop <= kRoutineWindow);
// The room the image may take: a marker word, then the byte count.
inline constexpr ConsoleAddress kRoutineRoomWords = ROUTINE_ROOM_WORDS;
inline constexpr u32 kRoutineRoomMarker = ROUTINE_ROOM_MARKER;
static_assert(kRoutineRoomWords >= kRoutineStackTop && kRoutineRoomWords + 8 <= kRoutineWindow);

// Builds the state image in the snapshot area and returns to its caller.
extern const u8 kSnapshotRoutineImage[];
extern const u32 kSnapshotRoutineLength;
// Puts the state image in the snapshot area back over memory and goes on in
// the context it recorded; never returns.
extern const u8 kRestoreRoutineImage[];
extern const u32 kRestoreRoutineLength;

}  // namespace ambervale::suspend
