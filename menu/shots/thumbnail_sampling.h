// The two ways scaleToThumbnail samples a row, for the loader that samples a
// few rows at a time.
#pragma once
#include "platform/types.h"

namespace velmora {

// Both steps (source ÷ destination) are whole numbers, and nothing is 0.
bool hasWholeSteps(u32 sourceWidth, u32 sourceHeight, u32 destinationWidth, u32 destinationHeight);

// With whole steps: the bytes of a source row from its first pixel to the
// end of its last sampled one.
u32 sampledRowBytes(u32 stepX, u32 destinationWidth);

// With whole steps: one destination row from the source row it samples
// (pixels stepX apart from its first on), no floating point.
void sampleWholeStepRow(const u8* sourceRow, u32 stepX, u16* destination, u32 destinationWidth);

// Any sizes: the source row (counted from the image's top) that destination
// row y samples, floor(y sourceHeight / destinationHeight).
u32 sampledSourceRow(u32 y, u32 sourceHeight, u32 destinationHeight);

// Any sizes: one destination row from its source row, pixel x taken from
// column floor(x sourceWidth / destinationWidth); every sample lies in the
// row's 3 x sourceWidth bytes.
void sampleScaledRow(const u8* sourceRow, u32 sourceWidth, u16* destination, u32 destinationWidth);

}  // namespace velmora
