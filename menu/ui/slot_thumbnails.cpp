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

namespace velmora {
namespace {

ImageBuffer* loadingEntry() {
  if (!thumbnailLoadUnderWay()) return nullptr;
  for (ImageBuffer& entry : menuState().ui.slots.thumbnailCache) {
    if (!isEmpty(entry) && entry.pixels == thumbnailLoadTarget()) return &entry;
  }
  return nullptr;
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
  if (cursor < 0 || cursor >= static_cast<s32>(kSlotCount) || slots.slotPresent[cursor] == 0) return;
  ImageBuffer& entry = slots.thumbnailCache[(global != 0 ? kSlotCount : 0) + static_cast<u32>(cursor)];
  if (!isEmpty(entry) || allocThumbnail(entry) != 0) return;
  // Black until its rows come, and black for good when the file is refused.
  memset(platform::toPointer<void>(entry.pixels), 0, entry.byteSize);
  char path[kMenuPathBytes];
  if (slotScreenshotPath(path, kSlotLetters[cursor], global) < 0) return;
  if (beginThumbnailLoad(path, entry, menuSettings().bokashi) == kThumbnailLoading) stepThumbnailLoad();
}

void cancelSlotThumbnail() {
  ImageBuffer* entry = loadingEntry();
  cancelThumbnailLoad();
  if (entry != nullptr) releaseImage(*entry);
}

}  // namespace velmora
