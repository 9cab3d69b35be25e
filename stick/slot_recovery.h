// Bringing one slot back to a whole state after a save was cut short (power
// cut, memory stick pulled or full, a call that failed or answered wrongly):
// the slot then holds either the state it held before with that state's
// picture, or the new state with the new picture. Compiled into both modules;
// the menu runs it before it lists a set and before it takes a save's
// picture, the engine when it starts and around every save.
//
// A save passes through these files, in this order (stick/slot_files.h):
//   1 .new written whole     2 .bin -> .old (or an empty .old)   3 .bmp -> .bmo
//   4 .new -> .bin  (the new state is in place)                  5 .bmn -> .bmp
//   6-9 .old and .bmo become the slot's previous generation, .old gone
//       before the last step (stick/slot_generations.h; a slot that keeps
//       none removes them: 6 .bmo removed, 7 .old removed)
// Steps 2 and 3 are judged by a look at the name they free, not by the
// rename's answer, so after step 3 the slot has no .bmp until step 5.
// Reading the names left:
//   .old and .new            before step 4: everything goes back
//   .old and .bin, no .new   after step 4: the save is finished
//   .old alone               the slot's only state: it goes back
//   .old, .new and .bin      no point of a save: .bin stays, .old goes
//                            into LEFTOVER with its picture
//   no .old                  before step 2, or an undo that had put the
//                            state back: .new and .bmn go, a .bmo is the
//                            picture of the state under .bin (and a .bmv
//                            that of the previous generation)
// No step removes a state unless another copy of that moment or a newer one
// holds the slot, and every look a removal rests on is taken twice.
#pragma once
#include "stick/slot_files.h"
#include "stick/slot_generations.h"
#include "platform/types.h"

namespace ambervale::slotfiles {

// How a recovery left the slot.
enum class SlotRecovery : u32 {
  kWhole,          // no save was under way
  kRolledBack,     // a save was undone: the slot holds its previous state
  kRolledForward,  // a save was finished: the slot holds the state it wrote
  kStuck,          // a call failed; the next recovery takes it from here
};


// Renames and removes judged by the name they free: a call that answered
// "done" without doing it is found out before anything rests on it.
inline bool moveSlotFileSurely(const char* statePath, SlotFile from, SlotFile to) {
  return moveSlotFile(statePath, from, to) && findSlotFile(statePath, from) == Found::kAbsent;
}

inline bool removeSlotFileSurely(const char* statePath, SlotFile file) {
  return removeSlotFile(statePath, file) && findSlotFile(statePath, file) == Found::kAbsent;
}

// Removes the slot's file if it is there; false when that is not known or
// the remove failed.
inline bool removeIfPresent(const char* statePath, SlotFile file) {
  switch (findSlotFileSurely(statePath, file)) {
    case Found::kAbsent: return true;
    case Found::kPresent: return removeSlotFileSurely(statePath, file);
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

// A .bmo is the picture of the state an undo has put back (or is putting
// back): it takes the picture's name unless the slot's picture never stepped
// aside, or the slot has no state for it.
inline bool returnOldPicture(const char* statePath, bool slotHasState) {
  switch (findSlotFileSurely(statePath, SlotFile::kOldPicture)) {
    case Found::kUnknown: return false;
    case Found::kAbsent: return true;
    case Found::kPresent: break;
  }
  if (!slotHasState) return removeSlotFileSurely(statePath, SlotFile::kOldPicture);
  switch (findSlotFileSurely(statePath, SlotFile::kPicture)) {
    case Found::kUnknown: return false;
    case Found::kPresent: return removeSlotFileSurely(statePath, SlotFile::kOldPicture);
    case Found::kAbsent: return moveSlotFileSurely(statePath, SlotFile::kOldPicture, SlotFile::kPicture);
  }
  return false;
}

// Undoes a save that had not put its state in place (or whose state went):
// the old state goes back under its name first, which is also what tells
// every later point of the undo from a save under way; then its picture, then
// the new files. A step that fails stops the undo where it is: what is left
// is still a point of the save or of the undo, and the next recovery takes it
// from there. A state under .bin already (a wrong look said .new was there)
// stops the undo before it changes anything.
inline SlotRecovery rollBackSave(const char* statePath, bool keepNewPicture) {
  s64 oldSize = 0;
  if (findSlotFileSurely(statePath, SlotFile::kOldState, &oldSize) != Found::kPresent) return SlotRecovery::kStuck;
  // An empty .old: the slot was empty before the save.
  const bool slotHasState = oldSize > 0;
  const bool back = slotHasState ? moveSlotFileSurely(statePath, SlotFile::kOldState, SlotFile::kState)
                                 : removeSlotFileSurely(statePath, SlotFile::kOldState);
  if (!back || !returnOldPicture(statePath, slotHasState) || !removeLeftovers(statePath, keepNewPicture)) {
    return SlotRecovery::kStuck;
  }
  return SlotRecovery::kRolledBack;
}

// Step 5: the new picture takes the slot's picture name. A .bmp already
// there is the new state's own (step 5 is done, since step 3 left none), so
// a .bmn beside it is a picture of a save never asked for. With
// `keepNewPicture` the .bmn is the menu's, for the save about to begin, and
// stays.
inline bool putNewPictureInPlace(const char* statePath, bool keepNewPicture) {
  if (keepNewPicture) return true;
  const Found newPicture = findSlotFileSurely(statePath, SlotFile::kNewPicture);
  if (newPicture != Found::kPresent) return newPicture == Found::kAbsent;
  const Found picture = findSlotFileSurely(statePath, SlotFile::kPicture);
  if (picture == Found::kUnknown) return false;
  return picture == Found::kAbsent ? moveSlotFileSurely(statePath, SlotFile::kNewPicture, SlotFile::kPicture)
                                   : removeSlotFileSurely(statePath, SlotFile::kNewPicture);
}

// Finishes a save whose new state is in place: its picture takes the
// slot's picture name, then the old files become the slot's previous
// generation (or go), .old gone before the last step.
inline SlotRecovery rollForwardSave(const char* statePath, bool keepNewPicture) {
  if (!putNewPictureInPlace(statePath, keepNewPicture) || !retireReplacedState(statePath)) {
    return SlotRecovery::kStuck;
  }
  return SlotRecovery::kRolledForward;
}

// .old, .new and .bin all at once are the names of no point of a save (a
// change from outside, or more than one wrong answer): which of .old and
// .bin is the slot's state nothing tells, so the slot keeps its .bin, as
// after step 4, and the .old goes aside with its picture, never away.
inline SlotRecovery setAsideOldState(const char* statePath, bool keepNewPicture) {
  if (!moveSlotFileAside(statePath, SlotFile::kOldState)) return SlotRecovery::kStuck;
  const Found oldPicture = findSlotFileSurely(statePath, SlotFile::kOldPicture);
  if (oldPicture == Found::kUnknown ||
      (oldPicture == Found::kPresent && !moveSlotFileAside(statePath, SlotFile::kOldPicture)) ||
      !removeIfPresent(statePath, SlotFile::kNewState) || !putNewPictureInPlace(statePath, keepNewPicture)) {
    return SlotRecovery::kStuck;
  }
  return SlotRecovery::kWhole;
}

// Brings the slot of `statePath` (its .bin path) to a whole state. With
// `keepNewPicture` a .bmn stays: the menu has just written it for the save it
// is about to ask for.
inline SlotRecovery recoverSlotTowards(const char* statePath, bool keepNewPicture) {
  switch (findSlotFileSurely(statePath, SlotFile::kOldState)) {
    case Found::kUnknown: return SlotRecovery::kStuck;
    case Found::kAbsent: {
      const Found state = findSlotFileSurely(statePath, SlotFile::kState);
      if (state == Found::kUnknown || !removeLeftovers(statePath, keepNewPicture) ||
          !returnOldPicture(statePath, state == Found::kPresent) || !settleRetiredPicture(statePath)) {
        return SlotRecovery::kStuck;
      }
      return SlotRecovery::kWhole;
    }
    case Found::kPresent: break;
  }
  const Found newState = findSlotFileSurely(statePath, SlotFile::kNewState);
  if (newState == Found::kUnknown) return SlotRecovery::kStuck;
  switch (findSlotFileSurely(statePath, SlotFile::kState)) {
    case Found::kUnknown: return SlotRecovery::kStuck;
    case Found::kPresent:
      if (newState == Found::kPresent) return setAsideOldState(statePath, keepNewPicture);
      return rollForwardSave(statePath, keepNewPicture);
    // Before step 4; or .old is all that is left of the slot's state (a
    // wrong look or a remove from outside took the rest): it goes back,
    // never away.
    case Found::kAbsent: return rollBackSave(statePath, keepNewPicture);
  }
  return SlotRecovery::kStuck;
}

// True when nothing is left to do.
inline bool recoverSlot(const char* statePath, bool keepNewPicture) {
  return recoverSlotTowards(statePath, keepNewPicture) != SlotRecovery::kStuck;
}

}  // namespace ambervale::slotfiles
