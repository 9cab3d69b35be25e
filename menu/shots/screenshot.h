// The screenshot saved beside every state file: the displayed frame as a
// 480 x 272 24-bit BMP (bmp_format.h), built whole in one image block and
// then written.
#pragma once
#include "platform/types.h"

namespace velmora {

// Takes the displayed frame at the next vertical blank and writes it to
// `path`. 0 when a file was attempted; -1 when there was no memory or no
// usable frame buffer. Whenever no complete file could be written, the path
// holds no screenshot afterwards (an older one is removed too), so the slot
// never shows a picture that is not its own.
s32 captureScreenshot(const char* path);

// Builds the file for the frame (pixel rows 512 pixels apart, read through
// `frame`) in `block`, which holds at least bmp::kShotFileBytes, and writes it
// to `path`. 0 when the whole file was written; -1 when it could not be
// created; -2 when a write failed or came back short, or the close failed: the
// partial file is then removed. A pixel format outside 0 to 3 gives a black
// image, never what the block held before.
s32 writeScreenshotBmp(ConsoleAddress frame, u8* block, s32 pixelFormat, const char* path);

// The row converters, one per pixel format: the 272 BMP rows of the frame into
// `destination` (bmp::kShotPixelBytes), the screen's bottom row first. Each
// channel is widened by shifting left (5 bits of 31 give 248); alpha is dropped.
void convertRows5650(ConsoleAddress frame, u8* destination);
void convertRows5551(ConsoleAddress frame, u8* destination);
void convertRows4444(ConsoleAddress frame, u8* destination);
void convertRows8888(ConsoleAddress frame, u8* destination);

// The frame's rows lie this many pixels apart whatever width the display reports.
inline constexpr u32 kFrameRowPixels = 512;

}  // namespace velmora
