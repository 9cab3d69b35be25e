// Building the slot file names; internal to menu/ui.
#pragma once
#include "menu/core/core_state.h"
#include "platform/types.h"

namespace velmora::slots {

// The name of the global set's files, shared by every game.
inline constexpr char kGlobalSetName[] = "globalstate";

// The set's name as it stands in file names: "globalstate", or the GameId
// with every character that a path gives meaning to made '_' (the engine's
// rule, so that both name the same files). `scratch` holds kGameIdBytes.
const char* setName(s32 global, char* scratch);

// StateDir + "/" + set + "_" + letter + ".bin" into a kMenuPathBytes buffer.
// False, with the buffer empty, when it does not fit.
bool formatSlotPath(char* path, const char* set, char letter);

// "<set>_<letter>", the name an exchange's journal gives a slot, into `out`
// of ambervale::exchange::kSlotNameBytes; false when it is no slot name.
bool slotName(s32 global, char letter, char* out);

}  // namespace velmora::slots
