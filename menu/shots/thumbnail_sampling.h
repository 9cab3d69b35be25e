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

// Any steps: one destination row by the double-precision rule, sy being the
// row's position as the steps added up give it; samples that would reach
// outside the data's bytes come out black (opaque).
void sampleSteppedRow(const u8* data, u32 dataBytes, u32 sourceWidth, u32 sourceHeight, double sy,
                      double stepX, u16* destination, u32 destinationWidth);

}  // namespace velmora
