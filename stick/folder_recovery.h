// Finishing or undoing, in one state folder, every exchange and save that was
// cut short (stick/exchange_run.h, stick/slot_recovery.h). A save leaves a
// name with a passing extension (.new, .old, .bmn, .bmo), so one walk through
// the folder finds every slot with something to do. Compiled into both
// modules: the engine walks the whole folder when it starts, the menu only
// the slots of the set it is about to list.
#pragma once
#include "stick/exchange_journal.h"
#include "stick/exchange_run.h"
#include "stick/slot_files.h"
#include "stick/slot_recovery.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/sysclib.h"
#include "platform/types.h"

namespace ambervale::slotfiles {

// Slots taken from one walk; a folder with more is walked again.
inline constexpr u32 kSlotsPerWalk = 8;
inline constexpr u32 kMaxWalks = 4;

constexpr char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The slot name of a folder entry ("ABCD12345_u" of "ABCD12345_u.new") when
// its extension is one a save passes through and it begins with `prefix`
// (letter case aside, as FAT names are); false for every other entry.
inline bool slotNameOfLeftover(const char* entry, const char* prefix, char* name) {
  u32 length = 0;
  while (entry[length] != 0) ++length;
  if (length <= kExtensionLength + 1 || entry[length - kExtensionLength - 1] != '.') return false;
  const u32 stemLength = length - kExtensionLength - 1;
  if (stemLength + 1 > exchange::kSlotNameBytes) return false;
  bool passing = false;
  const SlotFile passingFiles[] = {SlotFile::kNewState, SlotFile::kOldState, SlotFile::kNewPicture,
                                   SlotFile::kOldPicture, SlotFile::kRetiringPicture};
  for (const SlotFile file : passingFiles) {
    const char* extension = extensionOf(file);
    bool same = true;
    for (u32 i = 0; i < kExtensionLength; ++i) same = same && lowerCase(entry[stemLength + 1 + i]) == extension[i];
    passing = passing || same;
  }
  if (!passing) return false;
  for (u32 i = 0; prefix[i] != 0; ++i) {
    if (i >= stemLength || lowerCase(entry[i]) != lowerCase(prefix[i])) return false;
  }
  for (u32 i = 0; i < stemLength; ++i) name[i] = entry[i];
  name[stemLength] = 0;
  // The exchange's spare names belong to no slot.
  bool spare = stemLength + 1 == sizeof exchange::kSpareStem;
  for (u32 i = 0; spare && i < stemLength; ++i) spare = lowerCase(name[i]) == exchange::kSpareStem[i];
  return !spare && exchange::isSlotName(name);
}

// One walk through the folder: the names of up to kSlotsPerWalk slots with
// leftovers into `names`. True when there were more. Kept out of line so
// that its folder entry is off the stack while the slots are recovered (the
// menu's thread has little).
[[gnu::noinline]] inline bool collectSlotsWithLeftovers(const char* folder, const char* prefix,
                                                        char (&names)[kSlotsPerWalk][exchange::kSlotNameBytes],
                                                        u32& count) {
  count = 0;
  bool more = false;
  const SceUID dir = sceIoDopen(folder);
  if (dir < 0) return false;
  platform::IoDirent entry;
  for (;;) {
    // The kernel reads a field of the entry before it fills it.
    memset(&entry, 0, sizeof entry);
    if (sceIoDread(dir, &entry) <= 0) break;
    char name[exchange::kSlotNameBytes];
    if (!slotNameOfLeftover(entry.name, prefix, name)) continue;
    bool known = false;
    for (u32 i = 0; i < count && !known; ++i) known = strcmp(names[i], name) == 0;
    if (known) continue;
    if (count == kSlotsPerWalk) {
      more = true;
      continue;
    }
    strcpy(names[count++], name);
  }
  sceIoDclose(dir);
  return more;
}

// The folder of a slot's state path (up to its last '/') into `out`
// (kSlotPathBytes); false when there is none.
inline bool folderOf(const char* statePath, char* out) {
  u32 slash = 0;
  bool found = false;
  for (u32 i = 0; statePath[i] != 0; ++i) {
    if (i + 1 >= kSlotPathBytes) return false;
    if (statePath[i] == '/') {
      slash = i;
      found = true;
    }
  }
  if (!found) return false;
  for (u32 i = 0; i < slash; ++i) out[i] = statePath[i];
  out[slash] = 0;
  return true;
}

// What every save, load, delete and exchange of a slot does first: an
// exchange cut short in its folder is finished (its journal says whose files
// are whose, and the slot's own may be on their way to another slot), then the
// slot's own save. kStuck when either could not be done: the slot's files are
// then not to be worked on.
[[gnu::noinline]] inline SlotRecovery recoverSlotAndExchange(const char* statePath, bool keepNewPicture) {
  char folder[kSlotPathBytes];
  if (!folderOf(statePath, folder) || !exchange::recoverExchange(folder)) return SlotRecovery::kStuck;
  return recoverSlotTowards(statePath, keepNewPicture);
}

[[gnu::noinline]] inline void recoverNamedSlot(const char* folder, const char* name) {
  char statePath[kSlotPathBytes];
  if (exchange::joinExchangePath(folder, name, ".bin", statePath)) recoverSlot(statePath, false);
}

// Finishes the exchange and the saves that `folder` (no trailing '/') shows
// signs of, for the slots whose names begin with `prefix` ("" for all).
inline void recoverStateFolder(const char* folder, const char* prefix) {
  exchange::recoverExchange(folder);
  for (u32 walk = 0; walk < kMaxWalks; ++walk) {
    char names[kSlotsPerWalk][exchange::kSlotNameBytes];
    u32 count = 0;
    const bool more = collectSlotsWithLeftovers(folder, prefix, names, count);
    for (u32 i = 0; i < count; ++i) recoverNamedSlot(folder, names[i]);
    if (!more) return;
  }
}

}  // namespace ambervale::slotfiles
