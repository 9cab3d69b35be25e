// Stand-ins for the two outside sleep plug-ins that the menu can drive instead
// of the engine, "sleep_patch" and "pspSleepMode_test". The model has nothing
// of their code: each is a module record with a zeroed text area large enough
// for every offset the menu patches, so that the words written can be read
// back, and, for "sleep_patch", the library the menu binds.
#pragma once
#include <functional>

#include "model/kernel/modules.h"
#include "platform/types.h"

namespace model {

inline constexpr char kSleepPatchName[] = "sleep_patch";
inline constexpr char kSleepModeTestName[] = "pspSleepMode_test";
inline constexpr u32 kSleepPatchTextSize = 0x1000;
inline constexpr u32 kSleepModeTestTextSize = 0x3000;

// What the stand-in's library functions were called with.
struct SleepPatchCalls {
  u32 saves = 0;
  u32 loads = 0;
  s32 lastSlot = 0;
  s32 lastGlobal = 0;
  // What a load returns (a negative value: the load is refused).
  s32 loadResult = 0;
  // Called at every save and load, before it returns.
  std::function<void()> onCall;
};
SleepPatchCalls& sleepPatchCalls();

// "sleep_patch": exports the engine's library (save and load by the engine's
// NIDs, and its controller hook 0x743B4BE7 when `exportsControllerHook`).
// `exportsLibrary` false leaves the library out altogether.
ModuleDescription sleepPatchModule(bool exportsControllerHook, bool exportsLibrary = true);
// "pspSleepMode_test": text only, no library.
ModuleDescription sleepModeTestModule();

}  // namespace model
