// Reading a slot's screenshot back as its thumbnail, whole.
#include "menu/shots/image_memory.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/slot_files.h"
#include "platform/address.h"
#include "platform/sysclib.h"

namespace velmora {

s32 allocThumbnail(ImageBuffer& image) {
  image.blockId = -1;
  void* block = allocShotBlock(kThumbnailBytes, &image.blockId);
  if (block == nullptr) {
    image.pixels = 0;
    return -1;
  }
  image.pixels = platform::pointerToAddress(block);
  image.width = kThumbnailWidth;
  image.height = kThumbnailHeight;
  image.byteSize = kThumbnailBytes;
  return 0;
}

s32 slotScreenshotPath(char* path, char slotLetter, s32 global) {
  // The second call rewrites in place the slot path the first one built, so it runs only when that
  // succeeded.
  if (buildSlotPath(global, path, slotLetter) < 0 || toScreenshotPath(path) < 0) return -1;
  return 0;
}

void loadSlotThumbnail(ImageBuffer& image, char slotLetter, s32 global, s32 blurLevel) {
  // Multiplied in 64 bits so that large sizes cannot wrap past the check; a fresh thumbnail just
  // fits, 240 x 136 x 2 = 65280.
  if (isEmpty(image) || static_cast<u64>(image.width) * image.height * 2 > image.byteSize) return;
  memset(platform::toPointer<void>(image.pixels), 0, image.byteSize);
  char path[kMenuPathBytes];
  if (slotScreenshotPath(path, slotLetter, global) < 0) return;
  // The result can be dropped: a refused file leaves the zeros written above.
  loadThumbnailBmp(path, image, blurLevel);
}

s32 loadThumbnailBmp(const char* path, ImageBuffer& image, s32 blurLevel) {
  // Cancels any stepped load under way, as there is one load record; a negative result skips the
  // loop.
  s32 result = beginThumbnailLoad(path, image, blurLevel);
  while (result == kThumbnailLoading) result = stepThumbnailLoad();
  return result;
}

}  // namespace velmora
