// The engine's functions, as the kernel, the custom firmware, the power
// service's hook and other modules reach them.
#pragma once
#include "platform/records.h"
#include "platform/types.h"

namespace ambervale {

// Module entries.
int module_start(SceSize argumentSize, void* argument);
int module_reboot_before(SceSize argumentSize, void* argument);

// The exported library PspLsLibrary, in its export order.
int pspLsSaveState(int slot, int global);
int pspLsLoadState(int slot, int global);
int pspLsPeekButtons(platform::CtrlData* records, int count);
// What became of the last save or load (stick/state_outcome.h): pending
// while it is under way, then done or the reason it failed.
int pspLsGetLastResult();

// The save and load requests behind pspLsSaveState and pspLsLoadState (and
// the shortcut buttons): negative (stick/state_outcome.h, or the power
// service's refusal of the suspend) when refused at once.
int requestSave(int slot, int global);
int requestLoad(int slot, int global);

// Handlers the engine installs.
int ProcessSignals(int event, char* eventName, void* parameter, int* result);
int OnModuleStart(platform::ModuleRecord* record);

// Threads.
int setupThread(SceSize argumentSize, void* argument);
int inOutThread(SceSize argumentSize, void* argument);
int loadThread(SceSize argumentSize, void* argument);

// The suspend-time routines' runners. RunRestoreRoutine is entered by the jump
// written over the power service's hook site. PlaceRestoreRoutine is its first
// half, all but the call: the model's restore entry goes on into the routine
// itself, as the console does.
void RunSnapshotRoutine();
void RunRestoreRoutine();
void PlaceRestoreRoutine();
// The jump target written over the hook site on a save: hand-written machine
// code on the console, a function on the CPU's registers in the model.
CodeAddress saveTrampolineAddress();
CodeAddress restoreEntryAddress();

void FlushCaches();
// Puts the power service's own first two instructions back at the hook site.
void restoreHookWords();
void AssignFlash();
void UnassignFlash();

// The slot named by the held buttons, or -1.
int ButtonsToSlot(u32 buttons);

// Into engineState().gameId, by how the game was started (the system's one
// rule, stick/game_id_rule.h); the two builds of the engine differ only in
// the disc reader they give it.
void DeriveGameId();
// The volume-descriptor build's disc reader.
void readVolumeDescriptorId(char* gameId);

}  // namespace ambervale
