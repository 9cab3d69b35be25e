// Bringing one slot back to a whole state after a save was cut short (power
// cut, memory stick pulled or full, a call that failed): the slot then holds
// either the state it held before with that state's picture, or the new
// state with the new picture. Compiled into both modules; the menu runs it
// before it lists a set, the engine when it starts and around every save.
//
// A save passes through these files, in this order (stick/slot_files.h):
//   1 .new written whole     2 .bin -> .old (or an empty .old)   3 .bmp -> .bmo
//   4 .new -> .bin  (the new state is in place)                  5 .bmn -> .bmp
//   6 .bmo removed           7 .old removed
// So .old marks a save between steps 2 and 7: with .new beside it the new
// state is not in place yet and everything goes back; without .new it is,
// and the save is finished. Without .old only leftovers of steps before 2
// can remain, and they go.
#pragma once
#include "stick/slot_files.h"
#include "platform/types.h"

namespace ambervale::slotfiles {

// Removes the slot's file if it is there; false when that is not known or
// the remove failed.
inline bool removeIfPresent(const char* statePath, SlotFile file) {
  switch (findSlotFile(statePath, file)) {
    case Found::kAbsent: return true;
    case Found::kPresent: return removeSlotFile(statePath, file);
    case Found::kUnknown: return false;
  }
  return false;
}

// The new files of a save that will not finish: .new, and .bmn unless the
// menu has just written it for the save about to begin.
inline bool removeLeftovers(const char* statePath, bool keepNewPicture) {
  const bool state = removeIfPresent(statePath, SlotFile::kNewState);
  const bool picture = keepNewPicture || removeIfPresent(statePath, SlotFile::kNewPicture);
  return state && picture;
}

// Undoes a save that had not put its state in place: the old picture and
// state go back under their names, then the new files go. The order keeps
// every point of the undo itself recoverable. A step that fails stops the
// undo where it is: what is left is still a point of the save, and the next
// recovery takes it from there.
inline bool rollBackSave(const char* statePath, bool keepNewPicture) {
  const Found oldPicture = findSlotFile(statePath, SlotFile::kOldPicture);
  if (oldPicture == Found::kUnknown) return false;
  if (oldPicture == Found::kPresent && !moveSlotFile(statePath, SlotFile::kOldPicture, SlotFile::kPicture)) {
    return false;
  }
  s64 oldSize = 0;
  if (findSlotFile(statePath, SlotFile::kOldState, &oldSize) != Found::kPresent) return false;
  // An empty .old: the slot was empty before the save.
  const bool back = oldSize > 0 ? moveSlotFile(statePath, SlotFile::kOldState, SlotFile::kState)
                                : removeSlotFile(statePath, SlotFile::kOldState);
  if (!back) return false;
  // Only now, with .old gone, may .new go: .new beside .old is what says
  // the save had not finished.
  return removeLeftovers(statePath, keepNewPicture);
}

// Finishes a save whose new state is in place: its picture takes the
// slot's picture name, then the old files go, .old last.
inline bool rollForwardSave(const char* statePath) {
  const Found newPicture = findSlotFile(statePath, SlotFile::kNewPicture);
  if (newPicture == Found::kUnknown) return false;
  if (newPicture == Found::kPresent && !moveSlotFile(statePath, SlotFile::kNewPicture, SlotFile::kPicture)) {
    return false;
  }
  const Found oldPicture = findSlotFile(statePath, SlotFile::kOldPicture);
  if (oldPicture == Found::kUnknown) return false;
  if (oldPicture == Found::kPresent && !removeSlotFile(statePath, SlotFile::kOldPicture)) return false;
  return removeSlotFile(statePath, SlotFile::kOldState);
}

// Brings the slot of `statePath` (its .bin path) to a whole state. With
// `keepNewPicture` a .bmn beside no save under way stays: the menu has just
// written it for the save it is about to ask for. True when nothing is left
// to do.
inline bool recoverSlot(const char* statePath, bool keepNewPicture) {
  switch (findSlotFile(statePath, SlotFile::kOldState)) {
    case Found::kUnknown: return false;
    case Found::kPresent:
      switch (findSlotFile(statePath, SlotFile::kNewState)) {
        case Found::kUnknown: return false;
        case Found::kPresent: return rollBackSave(statePath, keepNewPicture);
        case Found::kAbsent: return rollForwardSave(statePath);
      }
      return false;
    case Found::kAbsent: break;
  }
  // Steps 3 to 6 happen only while .old exists: a .bmo alone is a picture
  // of no state anyone can name.
  return removeLeftovers(statePath, keepNewPicture) && removeIfPresent(statePath, SlotFile::kOldPicture);
}

}  // namespace ambervale::slotfiles
