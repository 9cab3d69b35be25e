// Before a set is listed, every save and exchange of its slots that was cut
// short is finished or undone (stick/folder_recovery.h), so that the
// listing shows each slot's whole state with its own picture.
#include "stick/folder_recovery.h"
#include "stick/slot_files.h"
#include "stick/state_outcome.h"
#include "menu/core/menu_state.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_paths.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {

bool engineRequestUnderWay() {
  const CodeAddress query = menuState().core.binding.lastResult;
  return query != 0 && static_cast<s32>(platform::callCode(query)) == ambervale::kOutcomePending;
}

void recoverSlotFiles(s32 global) {
  if (engineRequestUnderWay()) return;
  char scratch[kGameIdBytes];
  const char* set = slots::setName(global, scratch);
  char prefix[kGameIdBytes + 2];
  u32 length = 0;
  for (; set[length] != 0 && length < kGameIdBytes; ++length) prefix[length] = set[length];
  prefix[length++] = '_';
  prefix[length] = 0;
  ambervale::slotfiles::recoverStateFolder(menuState().core.stateDir, prefix);
}

void dropPictureWithoutState(const char* statePath) {
  if (engineRequestUnderWay()) return;
  namespace slotfiles = ambervale::slotfiles;
  // A save in progress keeps the slot's state as .old: its picture is still
  // its own. Only a state known to be missing lets the picture go.
  using slotfiles::Found;
  using slotfiles::SlotFile;
  if (slotfiles::findSlotFile(statePath, SlotFile::kState) != Found::kAbsent ||
      slotfiles::findSlotFile(statePath, SlotFile::kOldState) != Found::kAbsent) {
    return;
  }
  slotfiles::removeIfPresent(statePath, SlotFile::kPicture);
}

}  // namespace velmora
