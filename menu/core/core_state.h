// The menu's state for start-up values, hooks, requests and command threads.
#pragma once
#include "stick/game_id_rule.h"
#include "menu/ui/draw_target.h"
#include "platform/init_values.h"
#include "platform/records.h"
#include "platform/types.h"

namespace velmora {

// Paths the menu builds (its folders, state files, screenshots) fit in this
// many bytes, the terminator included.
inline constexpr u32 kMenuPathBytes = 256;
// GameId: at most 10 characters, as the engine keeps it.
inline constexpr u32 kGameIdBytes = ambervale::game_id::kGameIdBytes;
// DevicePrefix: the device name with its colon ("ms0:"), four characters.
inline constexpr u32 kDevicePrefixLength = 4;
// The kernel's thread lists the menu keeps (boot, frozen, held threads).
inline constexpr u32 kThreadListCapacity = 64;

// MenuRequest values: what the controller hook asks the command thread for.
inline constexpr s32 kRequestNone = 0;
inline constexpr s32 kRequestMenu = 1;
inline constexpr s32 kRequestQuickSave = 2;
inline constexpr s32 kRequestQuickLoad = 3;
inline constexpr s32 kRequestReset = 4;
inline constexpr s32 kRequestStandby = 5;

// PendingHooks bits: a hook that could not be placed at start-up is placed
// again when the impose driver starts.
inline constexpr u8 kPendingDisplayHook = 0x01;
inline constexpr u8 kPendingControllerHook = 0x02;
// A kernel library's name as the menu keeps it for its line on screen.
inline constexpr u32 kMissingLibraryBytes = 21;

// The two entry points of the bound state module, called with (slot letter as
// a byte, global flag); the menu serves requests only when both are set.
// lastResult, the engine's outcome query, is optional: a module without it
// (the outside sleep plug-ins) is served without telling the player how a
// request ended.
struct EngineBinding {
  CodeAddress saveState;
  CodeAddress loadState;
  CodeAddress lastResult;
};

// What the launch of resetGame hands the firmware; the strings the record
// points at must be console memory, so they are kept here.
struct LaunchRecord {
  platform::LaunchParams params;
  char argument[kMenuPathBytes];
  char key[8];
};

struct CoreState {
  // ---- Start-up values, derived once by the start entry -------------------
  // InitForKernel's answers, read as the start entry begins and kept.
  platform::InitValues init;
  // The menu's own file path, kept from the start entry's argument block.
  char ownPath[kMenuPathBytes];
  SceUID startDone;  // signalled by the start thread when its work is done
  char devicePrefix[kDevicePrefixLength + 1];  // DevicePrefix
  // FirmwareWarning: bit 0 puts kFirmwareWarningTitle in the menu's title line (set at
  // start-up when the outside sleep module was adapted to another version).
  u8 firmwareWarning;
  // ResumeSeen: set by the first resume event, never cleared; from then on
  // every opening of the menu reads the settings file again.
  u8 resumeSeen;
  u8 pendingHooks;  // PendingHooks
  // PluginDir: the menu's own folder, ending in "/"; StateDir: the folder of
  // the state files, no trailing "/" (also the engine's start argument);
  // GameId: the running game's identifier. Empty until derived.
  char pluginDir[kMenuPathBytes];
  char stateDir[kMenuPathBytes];
  char gameId[kGameIdBytes];
  // LaunchType and LaunchFile: the running title's application type and the
  // file resetGame starts again.
  s32 launchType;
  char launchFile[kMenuPathBytes];
  // BootThreads: the threads that existed when the menu started; never frozen.
  SceUID bootThreads[kThreadListCapacity];
  s32 bootThreadCount;

  // ---- Binding and handlers ---------------------------------------------
  EngineBinding binding;
  CodeAddress previousStartHandler;
  platform::SysEventHandler sysEventRecord;  // "SysEventHandler", in console memory
  char sysEventName[16];

  // ---- Hooks and requests -------------------------------------------------
  // OverlayFlag: the parity of the frame-buffer calls the display hook saw.
  u8 overlayFlag;
  // Set once "StatesThread" serves requests; the controller hook raises none
  // before (or ever, when the thread ended for want of a binding).
  u8 servingRequests;
  s8 requestSlot;     // RequestSlot: the slot letter of a quick save or load
  s32 requestGlobal;  // RequestGlobal: 1 for the global set
  s32 menuRequest;    // MenuRequest, kRequestNone ... kRequestStandby
  // The slot and set of the request last handed to the engine.
  s8 handedSlot;
  s32 handedGlobal;
  // Set while a request chosen in the menu (or by StatesExThread) is with
  // the engine, until its outcome is known.
  u8 handOverUnderWay;
  u8 handedLoad;  // the request last handed over was a load
  // A quick save or load pressed while another was under way, waiting to be
  // told (kRequestQuickSave or kRequestQuickLoad; kRequestNone for none),
  // and whether the last quick combination seen is still held.
  s32 refusedWhileBusy;
  u8 quickCombinationHeld;
  DrawTarget overlayFrame;  // OverlayFrame: the last frame buffer set
  CodeAddress realDisplayFunction;
  SceUID sema;  // "sema": the controller hook's hand-over to "StatesThread"
  SceUID statesThread;
  SceUID statesExThread;
  // The engine stayed out for an import the firmware left unlinked: which.
  u8 engineOutForImport;
  char missingLibrary[kMissingLibraryBytes];
  u32 missingNid;

  // ---- Freeze and hold ------------------------------------------------------
  // FrozenThreads: valid while `frozen` is set; -1 marks an entry not to touch.
  u8 frozen;
  s32 frozenCount;
  SceUID frozenThreads[kThreadListCapacity];
  // HeldThreads: kept until the next hold; 0 marks an entry not to touch.
  s32 heldCount;
  SceUID heldThreads[kThreadListCapacity];
  LaunchRecord launch;

  // ---- The adapted "pspSleepMode_test" ----------------------------------------
  ConsoleAddress sleepTestText;          // its text start, 0 until adapted
  char sleepTestPath[kMenuPathBytes];    // the path its routines are given
};

}  // namespace velmora
