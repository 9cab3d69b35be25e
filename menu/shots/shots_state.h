// The menu's state for screenshots, thumbnails and image memory. A
// screenshot's block lives only while it is captured; every other image block
// belongs to the ImageBuffer that holds its id (the thumbnails to the slot
// state's ThumbnailCache), but for the block of the one thumbnail load that
// may be under way between frames, which the load record holds.
#pragma once
#include "platform/types.h"

namespace velmora {

// A thumbnail being loaded a few rows at a time (thumbnail_steps.cpp).
struct ThumbnailLoad {
  s32 phase;              // idle, reading the pixel data whole, sampling
  SceUID file;            // the screenshot, open while a load is under way
  SceUID blockId;         // allocShotBlock's id of `buffer`
  ConsoleAddress buffer;  // one sampled row, or the whole pixel data
  ConsoleAddress scratch; // the blur's rows, after the buffer in its block
  ConsoleAddress pixels;  // the thumbnail's
  u32 width, height;      // the thumbnail's
  u32 sourceWidth, sourceHeight, dataBytes;  // from the file's header
  u32 stepX, stepY;       // whole steps; 0 when they are not whole
  u32 rowBytes;           // bytes read per sampled row; 0 when the data is read whole
  u32 bytesRead;          // of the whole pixel data
  u32 rowsSampled;
  u32 rowsBlurred;
  s32 blurLevel;
};

struct ShotsState {
  ThumbnailLoad load;
};

}  // namespace velmora
