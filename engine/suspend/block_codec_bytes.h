// Byte access of the block codec, shared by its compressor and expander.
// Words are read and written through a type that the compiler knows to be
// unaligned: on the console's CPU, which has no unaligned plain loads, that
// is the MIPS I lwl/lwr and swl/swr pairs; on the host a plain move. Words
// assembled from single bytes were tried first: the host compiler merges such
// loads but leaves the stores as four byte stores, and a word load of bytes
// just stored one at a time stalls, which cost overlapping copies a factor
// of four. No library call is involved either way.
#pragma once
#include "platform/types.h"

namespace ambervale::codec::bytes {

// A 32-bit word at any address, allowed to alias bytes of any type.
using UnalignedWord = u32 __attribute__((aligned(1), may_alias));

inline u32 load32(const u8* p) {
  return *reinterpret_cast<const UnalignedWord*>(p);
}

inline void store32(u8* p, u32 value) {
  *reinterpret_cast<UnalignedWord*>(p) = value;
}

// Four bytes from `from` to `to`.
inline void copy4(u8* to, const u8* from) {
  store32(to, load32(from));
}

// Eight bytes from `from` to `to`, the first word stored before the second is
// read: a source at least 4 bytes behind the destination gives the
// forward-copy meaning. (That order also keeps the host compiler from fusing
// the two stores into one assembled 64-bit store, which is slower.)
inline void copy8(u8* to, const u8* from) {
  copy4(to, from);
  copy4(to + 4, from + 4);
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
