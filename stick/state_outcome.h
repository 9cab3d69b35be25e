// What became of the last save or load request, as pspLsSaveState and
// pspLsLoadState return it for a refusal made at once and as
// pspLsGetLastResult reports it once the request has run its course. Both
// modules compile this: the menu tells the player from these codes.
//
//   0 done (the state was written)
//   1 the request is still under way
//   2 never reported (the menu's own word for an engine that did not answer)
//   3 a load brought the saved moment back
//   < 0 refused or failed, one code per reason
#pragma once
#include "platform/types.h"

namespace ambervale {

inline constexpr s32 kOutcomeDone = 0;
inline constexpr s32 kOutcomePending = 1;
// Reported after a restore: the memory it brought back was waiting for the
// save whose image it is, and hears from this code that a load, not that
// save, has just ended.
inline constexpr s32 kOutcomeLoaded = 3;

// The engine cannot serve requests: its start-up did not finish, its start
// argument did not fit, or the slot's path would not fit its buffer.
inline constexpr s32 kOutcomeNotReady = -1;
// Another save or load is under way; nothing of it was touched.
inline constexpr s32 kOutcomeBusy = -2;
// The slot holds no state file.
inline constexpr s32 kOutcomeNoStateFile = -3;
// The state file is short, foreign or damaged; memory was left alone.
inline constexpr s32 kOutcomeDamagedStateFile = -4;
// The state could not be written (memory stick full or pulled, image over
// what a load can read back); the slot keeps what it held before.
inline constexpr s32 kOutcomeWriteFailed = -5;
// The power service refused the suspend, or the suspend never reached the
// hooked function; nothing was saved or loaded.
inline constexpr s32 kOutcomeSuspendRefused = -6;
// -7 to -14: the upper memory the image is staged in is not free for it, or
// the state was made elsewhere; each has a warning (stick/state_warnings.h).
// The ISO driver's cache leaves too little room.
inline constexpr s32 kOutcomeIsoCache = -7;
// Plug-ins' blocks leave too little room.
inline constexpr s32 kOutcomePluginBlocks = -8;
// The game was given the upper memory ("force extra RAM").
inline constexpr s32 kOutcomeExtraRam = -9;
// A homebrew type that may use the upper memory without allocating it.
inline constexpr s32 kOutcomeHomebrew = -10;
// The console's own UMD cache module is loaded.
inline constexpr s32 kOutcomeUmdCache = -11;
// A save while the game's network modules are loaded and the WLAN is on.
inline constexpr s32 kOutcomeNetworkSession = -12;
// The state's origin record differs from the running console.
inline constexpr s32 kOutcomeMadeElsewhere = -13;
// A save while the game's network modules are loaded and the firmware offers
// no call that reads the WLAN's state: it may be a network game.
inline constexpr s32 kOutcomeNetworkUnknown = -14;
// A load of a state file written by an earlier engine, which kept no stack
// pointer of the saved call: the load could not hand the saved power service
// back its stack and registers, and the console would wake into a broken call.
inline constexpr s32 kOutcomeEarlierEngine = -15;
inline constexpr s32 kOutcomeFirstTenantCode = kOutcomeIsoCache;
inline constexpr s32 kOutcomeLastTenantCode = kOutcomeEarlierEngine;

constexpr bool outcomeIsFinal(s32 outcome) { return outcome != kOutcomePending; }

}  // namespace ambervale
