/*
 * Remembers refused state files in a small ring held in the menu state, matching them by size and
 * modification time instead of by slot. One function adds a mark, the other looks a file's status
 * up.
 */
#include "menu/ui/refused_states.h"

#include "menu/core/menu_state.h"
#include "menu/ui/slot_files.h"
#include "platform/kernel.h"

namespace velmora {
namespace {

bool sameTime(const platform::DateTime& a, const platform::DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second && a.microsecond == b.microsecond;
}

}  // namespace

void rememberRefusedState(s32 global, s8 slotLetter) {
  char path[kMenuPathBytes];
  platform::IoStat stat{};
  if (buildSlotPath(global, path, static_cast<char>(slotLetter)) < 0 || sceIoGetstat(path, &stat) < 0) return;
  // A file already marked takes no second entry, which could push out another file's mark.
  if (wasRefused(stat)) return;
  RefusedStates& refused = menuState().ui.refusedStates;
  RefusedState& entry = refused.entries[refused.next % kRefusedStateEntries];
  // After entry 17 the index returns to 0, the oldest mark.
  refused.next = (refused.next + 1) % kRefusedStateEntries;
  entry.used = 1;
  entry.size = stat.size;
  entry.modified = stat.modificationTime;
}

bool wasRefused(const platform::IoStat& stat) {
  for (const RefusedState& entry : menuState().ui.refusedStates.entries) {
    if (entry.used != 0 && entry.size == stat.size && sameTime(entry.modified, stat.modificationTime)) return true;
  }
  return false;
}

}  // namespace velmora
