// The menu's state for screenshots, thumbnails and image memory: none lives
// between calls. A screenshot's block lives only while it is captured, a
// screenshot file's pixels only while its thumbnail is made, and every other
// image block belongs to the ImageBuffer that holds its id (the thumbnails to
// the slot state's ThumbnailCache).
#pragma once
#include "platform/types.h"

namespace velmora {

struct ShotsState {};

}  // namespace velmora
