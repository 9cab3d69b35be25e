// State files the engine refused to load as damaged, remembered for the rest
// of the boot. The listing reads only a header (reading every slot's 13 MB
// to list it would take seconds), so damage inside a block shows only when a
// load reads the whole file; from then on the slot lists as DAMAGED. A file
// is known by its size and modification time: a new save of the slot is
// another file, and an exchange carries the mark with the file.
#pragma once
#include "platform/records.h"
#include "platform/types.h"

namespace velmora {

// Both sets' slots; the oldest mark gives way when more are refused.
inline constexpr u32 kRefusedStateEntries = 18;

struct RefusedState {
  u8 used;
  SceOff size;
  platform::DateTime modified;
};

struct RefusedStates {
  RefusedState entries[kRefusedStateEntries];
  u32 next;  // the entry the next mark takes
};

// Marks the state file of the slot as it is now on the stick.
void rememberRefusedState(s32 global, s8 slotLetter);
// Whether a file of this status was refused.
bool wasRefused(const platform::IoStat& stat);

}  // namespace velmora
