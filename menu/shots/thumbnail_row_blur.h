// The thumbnail's blurs one row at a time, as the rows of a stepped load come
// in. Row y comes out exactly as the whole-image blurs of thumbnail.h leave
// it (they write each result back at once, so the rows above a pixel and the
// pixels left of it are already blurred when it is computed); it can be
// blurred once the rows below it that its window reaches hold their sampled
// pixels.
//
// The work is row-wise: a row's horizontal window sums are made once, with
// the three 5-bit channels of a pixel in one word (each in a 10-bit field, so
// that sums of up to 1023 never spill into the next), and kept in a scratch
// of a few rows for the rows above and below that use them.
#pragma once
#include "platform/types.h"

namespace velmora {

// How many rows below a row its window reaches (0 for no blur).
u32 rowBlurReach(s32 blurLevel);

// Bytes of scratch the blur of rows `width` pixels wide needs (0 for none);
// a multiple of 4.
u32 rowBlurScratchBytes(s32 blurLevel, u32 width);

// Blurs rows first ... end - 1 of the image (rows of `width` pixels, one after
// another) by the BOKASHI level. Rows are blurred in order, each once, and the
// scratch (rowBlurScratchBytes, word-aligned) carries what the next call needs:
// call with first 0 and then each time with the previous call's end, every
// row below end - 1 within the reach holding its sampled pixels.
void blurThumbnailRows(u16* pixels, u32 width, u32 height, s32 blurLevel, u32* scratch, u32 first,
                       u32 end);

}  // namespace velmora
