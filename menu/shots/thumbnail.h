// Thumbnails of the slot screen: a slot's screenshot read back, sampled down
// to 240 x 136 5551 pixels and, by the BOKASHI setting, blurred in place.
#pragma once
#include "menu/ui/image_buffer.h"
#include "platform/types.h"

namespace velmora {

inline constexpr u32 kThumbnailWidth = 240;
inline constexpr u32 kThumbnailHeight = 136;
inline constexpr u32 kThumbnailBytes = kThumbnailWidth * kThumbnailHeight * 2;
static_assert(kThumbnailBytes == 65280);

// Results of loadThumbnailBmp.
inline constexpr s32 kThumbnailLoaded = 0;
inline constexpr s32 kThumbnailNoFile = -1;
// The header did not come back whole, or its width, height and pixel size do
// not describe rows the pixel data can hold (the capture never writes such a file).
inline constexpr s32 kThumbnailBadHeader = -2;
inline constexpr s32 kThumbnailNoMemory = -3;
inline constexpr s32 kThumbnailShortPixels = -4;

// BOKASHI: 0 or less none, 1 the 3 x 3 binomial, 2 the 5 x 5 binomial, 3 and
// more the running halving over a 5 x 5 window.
inline constexpr s32 kBlurNarrow = 1;
inline constexpr s32 kBlurWide = 2;
inline constexpr s32 kBlurHalving = 3;
inline constexpr s32 kHalvingRadius = 2;

// Takes a block for a 240 x 136 thumbnail. 0; or -1 with `pixels` empty (the
// other fields as they were) when there is no memory.
s32 allocThumbnail(ImageBuffer& image);

// Loads the screenshot of a slot into an allocated thumbnail, which is black
// (and transparent) first, so a slot without a usable screenshot shows black.
void loadSlotThumbnail(ImageBuffer& image, char slotLetter, s32 global, s32 blurLevel);

// Reads a screenshot file into the thumbnail, whole (the stepped load below,
// run to its end). kThumbnail... results above. A file refused before its
// pixels are read (any result but a read failing part-way, which leaves the
// thumbnail black) leaves the thumbnail as it was. Nothing in the file is
// trusted: only the width, height and pixel-data size of the header are used,
// a file whose rows would not lie in its pixel data is refused (-2), and one
// shorter than its header says is refused before anything is used (-4).
s32 loadThumbnailBmp(const char* path, ImageBuffer& image, s32 blurLevel);

// ---- Loading in steps, so that the menu answers its buttons meanwhile -----
// One load at a time: the file stays open and its block taken between steps.
// With whole steps only the sampled part of each sampled row is read, when
// that is fewer bytes than the whole pixel data; else the data is read whole,
// a part at a time, and then sampled. Each step reads or samples a few rows
// and blurs those whose window is complete.
inline constexpr s32 kThumbnailLoading = 1;
inline constexpr u32 kThumbnailRowsPerStep = 8;
inline constexpr u32 kThumbnailBytesPerReadStep = 16 * 1024;

// Opens and checks the file and takes the load's memory; a load under way is
// cancelled first. kThumbnailLoading, or a negative result with nothing
// changed and nothing held.
s32 beginThumbnailLoad(const char* path, ImageBuffer& image, s32 blurLevel);
// The next step: kThumbnailLoading while rows remain, kThumbnailLoaded when
// the thumbnail is complete, kThumbnailShortPixels when a read failed (the
// thumbnail is then black); the file and block are given back with either.
// kThumbnailLoaded when no load is under way.
s32 stepThumbnailLoad();
// Gives back the file and block of a load under way; its thumbnail keeps the
// rows it had (the caller releases or reloads it).
void cancelThumbnailLoad();
// Whether a load is under way, and into which pixels.
bool thumbnailLoadUnderWay();
ConsoleAddress thumbnailLoadTarget();

// The slot's screenshot path into `path` (kMenuPathBytes): 0, or -1 when it
// cannot be named.
s32 slotScreenshotPath(char* path, char slotLetter, s32 global);

// Nearest-pixel scaling of bottom-up 24-bit rows (3 x sourceWidth bytes
// each, no padding) into 5551 pixels with the alpha bit set: pixel (x, y)
// from source pixel (floor(x sourceWidth / destinationWidth),
// floor(y sourceHeight / destinationHeight)) counted from the top. 0; -1 and
// nothing written when the source rows do not lie within `dataBytes`.
s32 scaleToThumbnail(const u8* data, u32 dataBytes, u32 sourceWidth, u32 sourceHeight, u16* destination,
                     u32 destinationWidth, u32 destinationHeight);

// In place, in raster order, each result written back at once (so later
// pixels see earlier results). 1-2-1 weights over 3 x 3 with a divisor of 16,
// or 1-4-6-4-1 over 5 x 5 with 256 when `wide`; samples outside the image add
// nothing. Alpha comes out clear.
void blurBinomial(u16* pixels, u32 width, u32 height, u32 stride, bool wide);

// In place, in raster order: over the window (centre included) every sample
// inside the image halves the running value and adds its own half. Alpha
// comes out clear.
void blurHalving(u16* pixels, u32 width, u32 height, u32 stride, u32 radius);

}  // namespace velmora
