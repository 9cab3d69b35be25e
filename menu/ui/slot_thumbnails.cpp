// The slot screen's thumbnails, loaded a few rows a frame so that every
// button is answered within its frame; the screen shows the plain box until
// the thumbnail is complete.
#include "menu/config/menu_settings.h"
#include "menu/core/menu_state.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/drawing.h"
#include "menu/ui/menu_screens.h"
#include "menu/ui/slot_state.h"
#include "platform/address.h"
#include "platform/sysclib.h"
#include "stick/slot_generations.h"

namespace velmora {
namespace {

ImageBuffer* loadingEntry() {
  if (!thumbnailLoadUnderWay()) return nullptr;
  SlotState& slots = menuState().ui.slots;
  for (ImageBuffer& entry : slots.thumbnailCache) {
    if (!isEmpty(entry) && entry.pixels == thumbnailLoadTarget()) return &entry;
  }
  ImageBuffer& previous = slots.previousThumbnail;
  return !isEmpty(previous) && previous.pixels == thumbnailLoadTarget() ? &previous : nullptr;
}

// Begins the load of a slot's picture (its own, or its previous
// generation's) into an empty entry.
void beginSlotPicture(ImageBuffer& entry, char letter, s32 global) {
  if (!isEmpty(entry) || allocThumbnail(entry) != 0) return;
  // Black until its rows come, and black for good when the file is refused.
  memset(platform::toPointer<void>(entry.pixels), 0, entry.byteSize);
  char path[kMenuPathBytes];
  if (slotScreenshotPath(path, letter, global) < 0) return;
  if (beginThumbnailLoad(path, entry, menuSettings().bokashi) == kThumbnailLoading) stepThumbnailLoad();
}

}  // namespace

bool thumbnailReady(const ImageBuffer& entry) {
  return !isEmpty(entry) && !(thumbnailLoadUnderWay() && thumbnailLoadTarget() == entry.pixels);
}

void stepSlotThumbnails(s32 global) {
  // A thumbnail whose read failed stays black, as a whole load leaves it.
  // One that ends now lets the cursor's start in the same frame.
  if (thumbnailLoadUnderWay() && stepThumbnailLoad() == kThumbnailLoading) return;
  SlotState& slots = menuState().ui.slots;
  const s32 cursor = slots.slotCursor;
  if (cursor < 0 || cursor >= static_cast<s32>(kSlotCount)) return;
  const s32 index = static_cast<s32>(global != 0 ? kSlotCount : 0) + cursor;
  if (slots.onPrevious != 0) {
    if (slots.previousPresent[cursor] == 0) return;
    // One previous picture at a time: another slot's gives way.
    if (slots.previousThumbnailOf != index + 1) {
      releaseImage(slots.previousThumbnail);
      slots.previousThumbnailOf = index + 1;
    }
    beginSlotPicture(slots.previousThumbnail,
                     ambervale::slotfiles::previousGenerationLetter(kSlotLetters[cursor]), global);
    return;
  }
  if (slots.slotPresent[cursor] == 0) return;
  beginSlotPicture(slots.thumbnailCache[index], kSlotLetters[cursor], global);
}

void cancelSlotThumbnail() {
  ImageBuffer* entry = loadingEntry();
  cancelThumbnailLoad();
  if (entry != nullptr) releaseImage(*entry);
}

}  // namespace velmora
