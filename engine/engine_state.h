// All of the engine's state, in one plain structure in the module's data. On
// the console a restore brings it back with the rest of memory; the engine
// relies on that (see ProcessSignals).
#pragma once
#include "platform/module_state.h"
#include "platform/records.h"
#include "platform/types.h"

namespace ambervale {

// The name the kernel knows the engine by; both builds carry it.
inline constexpr char kModuleName[] = "Ambervale";

inline constexpr u32 kStateRootBytes = 128;
inline constexpr u32 kGameIdBytes = 12;
inline constexpr u32 kGameIdMaxLength = 10;
inline constexpr u32 kStatePathBytes = 128;

// ShortcutLatch values: a request under way waits for its resume; a refused one
// for the buttons to be let go.
inline constexpr u32 kLatchedUntilResume = 1;
inline constexpr u32 kLatchedUntilRelease = 2;

// AlarmState values.
inline constexpr s32 kAlarmIdle = 0;
inline constexpr s32 kAlarmWanted = -1;  // set the wake alarm at the next suspend event
inline constexpr s32 kAlarmSet = 1;

struct EngineState {
  u32 shuttingDown;
  u32 loadPending;
  u32 savePending;
  u32 routineRan;
  u32 restoreSeen;
  u32 shortcutLatch;
  s32 alarmState;
  // Set once every hook site has been found and patched: a request before
  // then leaves the power service alone.
  u32 hooksInstalled;
  // The image read by the last load passed the checks; the load goes on.
  u32 loadImageAccepted;

  ConsoleAddress powerHookSite;
  u32 savedHookWords[2];
  CodeAddress hookContinuation;
  ConsoleAddress controllerStub;

  char stateRoot[kStateRootBytes];
  char gameId[kGameIdBytes];
  char statePath[kStatePathBytes];
  // The save is written to pendingPath first; the file it replaces is kept as
  // previousPath until its successor is in place.
  char pendingPath[kStatePathBytes];
  char previousPath[kStatePathBytes];

  CodeAddress previousStartHandler;
  SceUID loadThread;
  SceUID semaController;
  SceUID secondarySema;

  platform::SysEventHandler eventHandler;
  char eventHandlerName[16];
};

inline EngineState& engineState() { return platform::moduleState<EngineState>(kModuleName); }

}  // namespace ambervale
