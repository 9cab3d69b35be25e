// The previous generation of a slot: the state (and its picture) that the
// last save of the slot replaced, kept until the next save of the slot, so
// that a save made by a slip of the finger can be undone. Compiled into both
// modules: the engine keeps it at the end of every save (through
// stick/slot_recovery.h), the menu lists it, loads it, puts it back and
// deletes it with its slot.
//
// It lies under a slot name of its own, the slot's digit in place of its
// letter: slot 1 ("ABCD12345_u") keeps "ABCD12345_1.bin" and ".bmp", slot 9
// ("..._s") "..._9". So it is a whole state file the engine loads like any
// slot's, and putting it back is an exchange of two slots (stick/exchange_run.h).
// The digit 0 names the moment kept before a load (kBeforeLoadLetter), which
// keeps no generation of its own; nor does any other letter.
//
// The last steps of a save (after the new state took the slot's name and
// its picture the picture's name):
//   6 the generation before goes: P.bmp, then P.bin
//   7 .bmo -> .bmv
//   8 .old -> P.bin (an empty .old, of a slot that held nothing, is removed)
//   9 .bmv -> P.bmp
// While .old is there (steps 6 to 8) P is still the generation before, so the
// recovery may remove it again; the picture waits under .bmv, a name no other
// step uses. Once .old is gone a .bmv is the picture of P.bin: only a cut
// between 8 and 9 leaves one.
#pragma once
#include "platform/kernel.h"
#include "platform/types.h"
#include "stick/slot_files.h"

namespace ambervale::slotfiles {

// The slot letters in the menu's order; the generation of slot i is named
// with the digit '1' + i.
inline constexpr char kGenerationSlotLetters[] = "udlrcxqts";
inline constexpr u32 kGenerationSlots = sizeof(kGenerationSlotLetters) - 1;
// The slot that holds the moment before the last load.
inline constexpr char kBeforeLoadLetter = '0';

// The letter that names slot `letter`'s previous generation, or 0 when the
// slot keeps none. Letter case aside, as FAT names are.
constexpr char previousGenerationLetter(char letter) {
  const char lower = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  for (u32 i = 0; i < kGenerationSlots; ++i) {
    if (kGenerationSlotLetters[i] == lower) return static_cast<char>('1' + i);
  }
  return 0;
}
static_assert(previousGenerationLetter('u') == '1' && previousGenerationLetter('S') == '9');
static_assert(previousGenerationLetter('1') == 0 && previousGenerationLetter(kBeforeLoadLetter) == 0);

// The state file path of the previous generation of the slot whose state
// file is `statePath` ("<set>_<letter>.bin"), into `out` of kSlotPathBytes;
// false when that slot keeps none or the path is not a slot's.
inline bool previousGenerationPath(const char* statePath, char* out) {
  u32 length = 0;
  while (statePath[length] != 0) {
    if (length + 1 >= kSlotPathBytes) return false;
    out[length] = statePath[length];
    ++length;
  }
  out[length] = 0;
  // "_" letter "." and the extension.
  if (length < kExtensionLength + 3) return false;
  const u32 letterAt = length - kExtensionLength - 2;
  if (out[letterAt - 1] != '_' || out[letterAt + 1] != '.') return false;
  const char digit = previousGenerationLetter(out[letterAt]);
  if (digit == 0) return false;
  out[letterAt] = digit;
  return slotFilePath(out, SlotFile::kState, out);
}

// Renames one of the files of `fromState`'s slot to one of `toState`'s (the
// target name must be free), judged by the name it frees.
inline bool moveBetweenSlots(const char* fromState, SlotFile from, const char* toState, SlotFile to) {
  char source[kSlotPathBytes];
  char target[kSlotPathBytes];
  return slotFilePath(fromState, from, source) && slotFilePath(toState, to, target) &&
         sceIoRename(source, target) >= 0 && findPathSurely(source) == Found::kAbsent;
}

inline bool removeGenerationFile(const char* statePath, SlotFile file) {
  switch (findSlotFileSurely(statePath, file)) {
    case Found::kAbsent: return true;
    case Found::kPresent:
      return removeSlotFile(statePath, file) && findSlotFileSurely(statePath, file) == Found::kAbsent;
    case Found::kUnknown: return false;
  }
  return false;
}

// Step 9, and whatever a .bmv means once .old is gone: the picture of the
// generation just kept when that has a state and no picture yet; else a
// picture of no state anyone can name, which goes.
inline bool settleRetiredPicture(const char* statePath) {
  const Found picture = findSlotFileSurely(statePath, SlotFile::kRetiringPicture);
  if (picture != Found::kPresent) return picture == Found::kAbsent;
  char previous[kSlotPathBytes];
  if (previousGenerationPath(statePath, previous)) {
    const Found state = findSlotFileSurely(previous, SlotFile::kState);
    const Found kept = findSlotFileSurely(previous, SlotFile::kPicture);
    if (state == Found::kUnknown || kept == Found::kUnknown) return false;
    if (state == Found::kPresent && kept == Found::kAbsent) {
      return moveBetweenSlots(statePath, SlotFile::kRetiringPicture, previous, SlotFile::kPicture);
    }
  }
  return removeGenerationFile(statePath, SlotFile::kRetiringPicture);
}

// Steps 6 to 9, with the new state in place and .old still there: the state
// it replaced becomes the slot's previous generation, with its picture. A
// slot that keeps no generation lets both go, the picture first. A step that
// fails stops where it is, at a point the next recovery takes up.
inline bool retireReplacedState(const char* statePath) {
  char previous[kSlotPathBytes];
  if (!previousGenerationPath(statePath, previous)) {
    return removeGenerationFile(statePath, SlotFile::kOldPicture) &&
           removeGenerationFile(statePath, SlotFile::kOldState);
  }
  if (!removeGenerationFile(previous, SlotFile::kPicture) || !removeGenerationFile(previous, SlotFile::kState)) {
    return false;
  }
  switch (findSlotFileSurely(statePath, SlotFile::kOldPicture)) {
    case Found::kUnknown: return false;
    case Found::kAbsent: break;
    case Found::kPresent:
      if (!moveBetweenSlots(statePath, SlotFile::kOldPicture, statePath, SlotFile::kRetiringPicture)) return false;
      break;
  }
  s64 oldSize = 0;
  if (findSlotFileSurely(statePath, SlotFile::kOldState, &oldSize) != Found::kPresent) return false;
  // An empty .old: the slot held nothing, and nothing is kept.
  const bool kept = oldSize > 0 ? moveBetweenSlots(statePath, SlotFile::kOldState, previous, SlotFile::kState)
                                : removeGenerationFile(statePath, SlotFile::kOldState);
  return kept && settleRetiredPicture(statePath);
}

}  // namespace ambervale::slotfiles
