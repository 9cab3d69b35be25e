// Leading-zero counts written out, because the compiler would turn its
// builtins into calls of the very routines built on them.
#pragma once
#include "platform/types.h"

namespace runtime {

// Leading zeros of a non-zero value; 32 for 0.
inline int leadingZeros32(u32 value) {
  if (value == 0) {
    return 32;
  }
  int count = 0;
  if ((value & 0xFFFF0000u) == 0) { count += 16; value <<= 16; }
  if ((value & 0xFF000000u) == 0) { count += 8; value <<= 8; }
  if ((value & 0xF0000000u) == 0) { count += 4; value <<= 4; }
  if ((value & 0xC0000000u) == 0) { count += 2; value <<= 2; }
  if ((value & 0x80000000u) == 0) { count += 1; }
  return count;
}

inline int leadingZeros64(u64 value) {
  const u32 high = static_cast<u32>(value >> 32);
  return high != 0 ? leadingZeros32(high) : 32 + leadingZeros32(static_cast<u32>(value));
}

}  // namespace runtime
