// What the packing path's test module exports: its start entry and the two
// functions of its library PrxTestLibrary.
#pragma once
#include "platform/types.h"

extern "C" {
int module_start(SceSize argumentSize, void* argument);
// PrxTestLibrary 0x11223344: a + b + the module's tuning offset (7).
s32 prxTestAdd(s32 a, s32 b);
// PrxTestLibrary 0x55667788: (numerator / denominator * 1.5 + 0.25) * 1000,
// truncated; -1 when negative.
s32 prxTestScale(s32 numerator, s32 denominator);
}
