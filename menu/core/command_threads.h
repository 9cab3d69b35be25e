// The menu's command threads: "StatesThread" carries out what the controller
// hook asks for; "StatesExThread" opens the menu on its own combination
// without the overlay.
#pragma once
#include "platform/types.h"

namespace velmora {

// Thread bodies, created and started by the start entry.
int statesThread(SceSize argumentSize, void* argument);
int statesExThread(SceSize argumentSize, void* argument);

// Loads the StatePlugin file from the menu's folder and starts it with
// StateDir as its argument: the start's result, or a negative error (a file
// name that does not fit the folder's path is refused, never cut).
s32 loadEngineModule();

// The menu on the game's own frame buffer: -1 without a binding, 0 nothing
// chosen, 1 a save handed over, 2 a load handed over.
s32 hotkeyMenu();

// The texts of the command thread's notices and warnings.
inline constexpr char kWaitNotice[] = "Wait a moment";
inline constexpr char kSavingNotice[] = "SAVING STATE...";
inline constexpr char kStateNotFound[] = "STATE NOT FOUND!";
// Shown when the state module refuses a load (its state file is damaged, or
// it cannot serve): the game goes on as it was.
inline constexpr char kStateNotLoaded[] = "STATE NOT LOADED!";
// Shown when a save was refused or could not be written: the slot keeps what
// it held before.
inline constexpr char kStateNotSaved[] = "STATE NOT SAVED!";
// The second line of either when the engine was busy with another request.
inline constexpr char kSaveUnderWay[] = "ANOTHER SAVE IS UNDER WAY";
inline constexpr char kLoadUnderWay[] = "ANOTHER LOAD IS UNDER WAY";
// ...when the engine refused it as busy, not knowing with what.
inline constexpr char kEngineBusy[] = "A SAVE OR LOAD IS UNDER WAY";
// Shown when the engine has not said how a save or load ended within the time
// the menu waits for it: the player is not told "done" on a guess.
inline constexpr char kStateNotConfirmed[] = "STATE NOT CONFIRMED!";
// Shown for one displayed frame once the engine reports the state written,
// or the saved moment back.
inline constexpr char kStateSaved[] = "STATE SAVED";
inline constexpr char kStateLoaded[] = "STATE LOADED";

}  // namespace velmora
