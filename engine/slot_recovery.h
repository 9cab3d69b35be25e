// Bringing one slot back to a whole state after a save was cut short (power
// cut, memory stick pulled or full, a call that failed): the slot then holds
// either the state it held before with that state's picture, or the new
// state with the new picture. Compiled into both modules; the menu runs it
// before it lists a set, the engine when it starts and around every save.
//
// A save passes through these files, in this order (engine/slot_files.h):
//   1 .new written whole     2 .bin -> .old (or an empty .old)   3 .bmp -> .bmo
//   4 .new -> .bin  (the new state is in place)                  5 .bmn -> .bmp
//   6 .bmo removed           7 .old removed
// So .old marks a save between steps 2 and 7: with .new beside it the new
// state is not in place yet and everything goes back; without .new it is,
// and the save is finished. Without .old only leftovers of steps before 2
// can remain, and they go.
#pragma once
#include "engine/slot_files.h"
#include "platform/types.h"

namespace ambervale::slotfiles {

// Undoes a save that had not put its state in place: the old picture and
// state go back under their names, then the new files go. The order keeps
// every point of the undo itself recoverable.
// A step that fails stops the undo where it is: what is left is still a
// point of the save, and the next recovery takes it from there.
inline bool rollBackSave(const char* statePath, bool keepNewPicture) {
  if (slotFileExists(statePath, SlotFile::kOldPicture) &&
      !moveSlotFile(statePath, SlotFile::kOldPicture, SlotFile::kPicture)) {
    return false;
  }
  const s64 oldSize = slotFileSize(statePath, SlotFile::kOldState);
  if (oldSize > 0) {
    if (!moveSlotFile(statePath, SlotFile::kOldState, SlotFile::kState)) return false;
  } else if (oldSize == 0) {
    // The slot was empty before the save.
    if (!removeSlotFile(statePath, SlotFile::kOldState)) return false;
  }
  // Only now, with .old gone, may .new go: .new beside .old is what says
  // the save had not finished.
  bool whole = true;
  if (slotFileExists(statePath, SlotFile::kNewState)) {
    whole = removeSlotFile(statePath, SlotFile::kNewState) && whole;
  }
  if (!keepNewPicture && slotFileExists(statePath, SlotFile::kNewPicture)) {
    whole = removeSlotFile(statePath, SlotFile::kNewPicture) && whole;
  }
  return whole;
}

// Finishes a save whose new state is in place: its picture takes the
// slot's picture name, then the old files go, .old last.
inline bool rollForwardSave(const char* statePath) {
  if (slotFileExists(statePath, SlotFile::kNewPicture) &&
      !moveSlotFile(statePath, SlotFile::kNewPicture, SlotFile::kPicture)) {
    return false;
  }
  if (slotFileExists(statePath, SlotFile::kOldPicture) && !removeSlotFile(statePath, SlotFile::kOldPicture)) {
    return false;
  }
  return removeSlotFile(statePath, SlotFile::kOldState);
}

// Brings the slot of `statePath` (its .bin path) to a whole state. With
// `keepNewPicture` a .bmn beside no save under way stays: the menu has just
// written it for the save it is about to ask for. True when nothing is left
// to do.
inline bool recoverSlot(const char* statePath, bool keepNewPicture) {
  if (slotFileExists(statePath, SlotFile::kOldState)) {
    if (slotFileExists(statePath, SlotFile::kNewState)) return rollBackSave(statePath, keepNewPicture);
    return rollForwardSave(statePath);
  }
  bool whole = true;
  if (slotFileExists(statePath, SlotFile::kNewState)) {
    whole = removeSlotFile(statePath, SlotFile::kNewState) && whole;
  }
  if (!keepNewPicture && slotFileExists(statePath, SlotFile::kNewPicture)) {
    whole = removeSlotFile(statePath, SlotFile::kNewPicture) && whole;
  }
  // Steps 3 to 6 happen only while .old exists: a .bmo alone is a picture
  // of no state anyone can name.
  if (slotFileExists(statePath, SlotFile::kOldPicture)) {
    whole = removeSlotFile(statePath, SlotFile::kOldPicture) && whole;
  }
  return whole;
}

}  // namespace ambervale::slotfiles
