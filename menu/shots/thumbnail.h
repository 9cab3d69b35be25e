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

// Reads a screenshot file into the thumbnail. kThumbnail... results above; a
// negative result leaves the thumbnail as it was. Nothing in the file is
// trusted: only the width, height and pixel-data size of the header are used,
// and a file whose rows would not lie in its pixel data is refused.
s32 loadThumbnailBmp(const char* path, ImageBuffer& image, s32 blurLevel);

// Nearest-sample scaling of bottom-up 24-bit rows (3 x sourceWidth bytes
// each, no padding) into 5551 pixels with the alpha bit set, in double
// precision with steps added up one by one. 0; -1 and nothing written when
// the source rows do not lie within `dataBytes`.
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
