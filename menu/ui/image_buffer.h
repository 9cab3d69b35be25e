// A rectangle of pixels held in memory: the game's image under the menu, or a
// thumbnail.
#pragma once
#include "platform/types.h"

namespace velmora {

// Rows follow one another directly, `width` pixels a row. A screen capture
// holds pixels in the target's own format (4 bytes each in 8888, else 2); a
// thumbnail always holds 5551 pixels, 2 bytes each. The pixels are read only
// when byteSize covers width * height of them.
struct ImageBuffer {
  ConsoleAddress pixels;  // 0 when the buffer is empty
  u32 byteSize;           // bytes of pixel data; 0 after a failed allocation
  u32 width;              // pixels per row
  u32 height;             // rows
  // The image-memory block behind the pixels (allocShotBlock); a negative id
  // is the console's volatile memory, held under its lock.
  SceUID blockId;
};

inline bool isEmpty(const ImageBuffer& image) { return image.pixels == 0; }

}  // namespace velmora
