// The DMA controller's memory copy (sceDmac): a copy the console's CPU starts
// and waits for, which costs it no loads or stores of its own. Both ranges
// must lie in memory; they must not overlap, as on the console.
#pragma once
#include "platform/types.h"

extern "C" {
s32 sceDmacMemcpy(void* destination, const void* source, SceSize size);
}
