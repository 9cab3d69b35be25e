// The menu module's start entry and what runs when other modules start: the
// checks, the folders and files derived from the menu's own path, the game
// identifier, and the binding of a state module.
#pragma once
#include "platform/records.h"
#include "platform/types.h"

namespace velmora {

// The start entry: `argument` is the menu's own file path. 0 when installed,
// -1 when the console, the system or the title is not one the menu runs on.
int module_start(SceSize argumentSize, void* argument);

// Binds the engine "Ambervale", or the outside "sleep_patch": both entries of
// EngineBinding are overwritten with what is found (0 included) and the
// module's controller hook is redirected to controllerHook.
s32 bindEngine();
s32 bindSleepPatch(platform::ModuleRecord* record);
// Patches the outside "pspSleepMode_test" to the menu's paths and hook and
// binds it: 0, or -1 (nothing changed) when the power service's function is
// not found.
s32 adaptSleepModeTest(platform::ModuleRecord* record);
// The offset of the power service's hookable function in its text, 0 when
// it is not found.
u32 locatePowerEntry();

// The game identifier by how the game was started, into `destination`
// (kGameIdBytes): never empty, the default when it cannot be read.
void readGameId(char* destination);

// The start-module handler and the system-event handler.
int onMenuModuleStart(platform::ModuleRecord* record);
int onSysEvent(int event, char* eventName, void* parameter, int* result);

// The routines the adapted "pspSleepMode_test" calls instead of its own path
// code: the first two give its routines at T + 0x124 and T + 0x30C the menu's
// path buffer as their first argument; the third builds the slot's path there.
u32 pathThunk1(u32 a0, u32 a1, u32 a2, u32 a3, u32 t0, u32 t1, u32 t2, u32 t3);
u32 pathThunk2(u32 a0, u32 a1, u32 a2, u32 a3, u32 t0, u32 t1, u32 t2, u32 t3);
s32 sleepTestSlotPath(s32 global);

}  // namespace velmora
