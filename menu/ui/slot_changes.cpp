// Exchanging and deleting slots: the state file, its screenshot and its
// cached thumbnail always go together.
#include "menu/core/menu_state.h"
#include "menu/ui/drawing.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_paths.h"
#include "menu/ui/slot_state.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {
namespace {

bool exists(const char* path) {
  platform::IoStat stat;
  return sceIoGetstat(path, &stat) >= 0;
}

// Gives a the file of b and b the file of a. A side without a file just
// receives the other's, without the spare name. The memory stick refuses to
// rename onto an existing name, so a spare name that is taken (left by an
// exchange cut short) stops an exchange of two files before anything moves.
// Every step that fails is undone, so no file is lost or left under the spare
// name. True when the two now hold each other's files.
bool exchangeFiles(const char* a, const char* b, const char* spare) {
  const bool hasA = exists(a);
  const bool hasB = exists(b);
  if (hasA && hasB) {
    if (exists(spare) || sceIoRename(a, spare) < 0) return false;
    if (sceIoRename(b, a) < 0) {
      sceIoRename(spare, a);
      return false;
    }
    if (sceIoRename(spare, b) < 0) {
      sceIoRename(a, b);
      sceIoRename(spare, a);
      return false;
    }
    return true;
  }
  if (hasA) return sceIoRename(a, b) >= 0;
  if (hasB) return sceIoRename(b, a) >= 0;
  return true;
}

// An exchange of two files needs the spare name free.
bool spareNeededButTaken(const char* a, const char* b, const char* spare) {
  return exists(a) && exists(b) && exists(spare);
}

// The two slots' files and the spare name: state files, or after
// toScreenshots the screenshots.
struct PathSet {
  char a[kMenuPathBytes];
  char b[kMenuPathBytes];
  char spare[kMenuPathBytes];
  void toScreenshots() {
    toScreenshotPath(a);
    toScreenshotPath(b);
    toScreenshotPath(spare);
  }
};

u32 setBase(s32 global) { return global != 0 ? kSlotCount : 0; }

}  // namespace

void swapSlots(s32 global, s32 otherSlot) {
  SlotState& state = menuState().ui.slots;
  const s32 cur = state.slotCursor;
  const char curLetter = slotLetterAt(cur);
  const char otherLetter = slotLetterAt(otherSlot);
  if (curLetter == 0 || otherLetter == 0 || cur == otherSlot) return;

  PathSet files;
  if (buildSlotPath(global, files.a, curLetter) < 0 || buildSlotPath(global, files.b, otherLetter) < 0 ||
      !slots::formatSlotPath(files.spare, slots::kExchangeSetName, slots::kExchangeLetter)) {
    return;
  }
  PathSet shots = files;
  shots.toScreenshots();
  // Both pairs move or neither: a leftover exchange file of either kind stops
  // the exchange before anything moves.
  if (spareNeededButTaken(files.a, files.b, files.spare) ||
      spareNeededButTaken(shots.a, shots.b, shots.spare) || !exchangeFiles(files.a, files.b, files.spare)) {
    return;
  }
  ImageBuffer* cache = state.thumbnailCache + setBase(global);
  if (!exchangeFiles(shots.a, shots.b, shots.spare)) {
    // The screenshots stayed behind: better no picture than another slot's.
    sceIoRemove(shots.a);
    sceIoRemove(shots.b);
    releaseImage(cache[cur]);
    releaseImage(cache[otherSlot]);
    return;
  }
  // The thumbnails follow their screenshots.
  const ImageBuffer held = cache[cur];
  cache[cur] = cache[otherSlot];
  cache[otherSlot] = held;
}

void deleteSlot(s32 global) {
  SlotState& state = menuState().ui.slots;
  const s32 cur = state.slotCursor;
  const char letter = slotLetterAt(cur);
  if (letter == 0) return;
  char path[kMenuPathBytes];
  if (buildSlotPath(global, path, letter) == 0) {
    sceIoRemove(path);
    toScreenshotPath(path);
    sceIoRemove(path);
  }
  releaseImage(state.thumbnailCache[setBase(global) + static_cast<u32>(cur)]);
}

}  // namespace velmora
