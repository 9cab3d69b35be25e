// When the engine stays out because the firmware left one of its imports
// unlinked, the player is told so at the next menu request instead of
// getting nothing: "STATE ENGINE NOT LOADED", then the library and NID.
// Internal to menu/core.
#pragma once
#include "platform/types.h"

namespace velmora {

inline constexpr char kEngineNotLoaded[] = "STATE ENGINE NOT LOADED";

// Between loading the engine and starting it: notes the first of its imports
// the loader left unlinked, which makes the engine decline to start.
void noteEngineUnlinkedImport();
// Whether the engine stayed out for such an import.
bool engineOutForImport();
// Reaches the menu requests without the engine's controller redirect; 0, or
// -1 when the controller read could not be hooked.
s32 hookControllerWithoutEngine();
// The two lines on the shown frame, one after the other, the game held.
void showEngineAbsence();

}  // namespace velmora
