// The two lines the menu shows under "STATE NOT SAVED!" or "STATE NOT
// LOADED!" when the engine refused a request because of the upper memory's
// other users or because the state was made elsewhere. Internal to menu/core.
#pragma once
#include "stick/origin_record.h"
#include "platform/types.h"

namespace velmora {

struct RefusalLines {
  char cause[ambervale::origin::kLineBytes];
  char change[ambervale::origin::kLineBytes];
};

// False for an outcome with no lines of its own. For a state made elsewhere
// the lines say what differs, read from the slot's file header against this
// console; the general lines serve when that cannot be told.
bool refusalLines(s32 outcome, s32 global, s8 slotLetter, RefusalLines* lines);

}  // namespace velmora
