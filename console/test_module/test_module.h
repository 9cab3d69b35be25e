// What the packing path's test module exports: its start entry and the
// functions of its library PrxTestLibrary (C and C++ ones).
#pragma once
#include "platform/types.h"

namespace prx_test {
// PrxTestLibrary 0x99AABBCC: a + 2b + 3c + 4d + 5e + 6f.
s32 mixSix(s32 a, s32 b, s32 c, s32 d, s32 e, s32 f);
// PrxTestLibrary 0x0BADF00D: a + (b >> 16).
s32 addWide(s32 a, s64 b);
}  // namespace prx_test

extern "C" {
int module_start(SceSize argumentSize, void* argument);
// PrxTestLibrary 0x11223344: a + b + the module's tuning offset (7).
s32 prxTestAdd(s32 a, s32 b);
// PrxTestLibrary 0x55667788: (numerator / denominator * 1.5 + 0.25) * 1000,
// truncated; -1 when negative.
s32 prxTestScale(s32 numerator, s32 denominator);
}
