// All of the engine's state, in one plain structure in the module's data. On
// the console a restore brings it back with the rest of memory; the engine
// relies on that (see ProcessSignals).
#pragma once
#include "stick/game_id_rule.h"
#include "engine/staging.h"
#include "platform/init_values.h"
#include "platform/module_state.h"
#include "platform/records.h"
#include "platform/types.h"

namespace ambervale {

// The name the kernel knows the engine by; both builds carry it.
inline constexpr char kModuleName[] = "Ambervale";

inline constexpr u32 kStateRootBytes = 128;
// The folder under StateRoot that holds the state files.
inline constexpr char kStateFolderName[] = "SAVESTATE";
inline constexpr u32 kGameIdBytes = game_id::kGameIdBytes;
inline constexpr u32 kGameIdMaxLength = game_id::kGameIdMaxLength;
inline constexpr u32 kStatePathBytes = 128;

// ShortcutLatch values: a request under way waits for its resume; a refused one
// for the buttons to be let go.
inline constexpr u32 kLatchedUntilResume = 1;
inline constexpr u32 kLatchedUntilRelease = 2;

// requestKind values.
inline constexpr u32 kRequestNone = 0;
inline constexpr u32 kRequestSave = 1;
inline constexpr u32 kRequestLoad = 2;

// AlarmState values.
inline constexpr s32 kAlarmIdle = 0;
inline constexpr s32 kAlarmWanted = -1;  // set the wake alarm at the next suspend event
inline constexpr s32 kAlarmSet = 1;
// Our suspend is in its phase-1 loop: each round moves the alarm on.
inline constexpr s32 kAlarmFollowing = 2;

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
  // A requested suspend resumed without reaching the hooked function.
  u32 routineMissed;
  // Why the last read refused its file (stick/state_outcome.h).
  s32 loadRefusal;
  // The request under way (kRequestNone when none): who ends it, and how.
  u32 requestKind;
  // What pspLsGetLastResult reports (stick/state_outcome.h).
  s32 lastResult;

  ConsoleAddress powerHookSite;
  u32 savedHookWords[2];
  CodeAddress hookContinuation;
  ConsoleAddress controllerStub;

  char stateRoot[kStateRootBytes];
  char gameId[kGameIdBytes];
  char statePath[kStatePathBytes];

  CodeAddress previousStartHandler;
  SceUID loadThread;
  SceUID semaController;
  SceUID secondarySema;
  // "RequestSema": held by the one request under way (count 1 when none).
  SceUID requestSema;

  // The room in the upper memory the request under way may stage its image in.
  StagingState staging;

  platform::SysEventHandler eventHandler;
  char eventHandlerName[16];

  // InitForKernel's answers, read as module_start begins and kept.
  platform::InitValues init;
};

inline EngineState& engineState() { return platform::moduleState<EngineState>(kModuleName); }

}  // namespace ambervale
