// Byte access of the block codec, shared by its compressor and expander.
// Words are assembled from bytes: legal at any alignment on the console's CPU,
// which has no unaligned loads in C, and merged into single loads and stores
// by the host compiler, so the same code serves both without library calls.
#pragma once
#include "platform/types.h"

namespace ambervale::codec::bytes {

inline u32 load32(const u8* p) {
  return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
         static_cast<u32>(p[3]) << 24;
}

inline void store32(u8* p, u32 value) {
  p[0] = static_cast<u8>(value);
  p[1] = static_cast<u8>(value >> 8);
  p[2] = static_cast<u8>(value >> 16);
  p[3] = static_cast<u8>(value >> 24);
}

// Eight bytes from `from` to `to`, the first word before the second: a source
// at least 8 bytes behind the destination gives the forward-copy meaning.
inline void copy8(u8* to, const u8* from) {
  const u32 low = load32(from);
  const u32 high = load32(from + 4);
  store32(to, low);
  store32(to + 4, high);
}

// Exactly `count` bytes, one at a time, forward: the meaning of an
// overlapping match, and the tail of every exact copy.
inline void copyBytes(u8* to, const u8* from, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    to[i] = from[i];
  }
}

// Exactly `count` bytes between buffers that do not overlap, a word at a time.
inline void copyDisjoint(u8* to, const u8* from, u32 count) {
  while (count >= 8) {
    copy8(to, from);
    to += 8;
    from += 8;
    count -= 8;
  }
  copyBytes(to, from, count);
}

}  // namespace ambervale::codec::bytes
