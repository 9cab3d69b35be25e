// Freezing the game while the menu draws over it or takes a screenshot,
// holding its user threads while the menu is open, and relaunching the title.
#pragma once
#include "platform/types.h"

namespace velmora {

// Suspends every thread that is neither the caller, nor a boot thread, nor
// already suspended, once the memory card is idle. 0 when it froze the game,
// 1 when the game was frozen already (nothing more is suspended).
s32 freezeGame();
// Resumes what freezeGame suspended: 0, or 1 when nothing was frozen.
s32 thawGame();

// Suspends the game's user threads (attribute word & 0xFF0000FF = 0x800000FF):
// 0, or -1 when the thread list cannot be read (nothing is held).
s32 holdUserThreads();
// Resumes the threads the last hold suspended: 0.
s32 releaseUserThreads();

// Starts `file` again as a fresh title of `applicationType` through the custom
// firmware; returns (0) only when the launch failed.
s32 resetGame(s32 applicationType, const char* file);

}  // namespace velmora
