// Byte access of the block codec, shared by its compressor and expander.
// A word may sit at any address: the console's CPU has no unaligned plain
// loads, so every word access must be one the compiler knows to be
// unaligned (byte accesses, or the MIPS I lwl/lwr and swl/swr pairs), and on
// the host it should still be a single move. No library call either way.
//
// clang merges words assembled from bytes into single loads and stores. gcc
// merges the loads but leaves the stores as four byte stores, and a word load
// of bytes just stored one at a time stalls (overlapping copies ran four times
// slower), so gcc gets a u32 type of alignment 1 instead, which it honours
// (lwl/lwr and swl/swr on the console's CPU). clang ignores a lowered
// alignment on a typedef, and a packed structure lets gcc assume that words
// at different addresses never overlap, which breaks overlapping copies: each
// compiler gets the form it reads as meant.
#pragma once
#include "platform/types.h"

namespace ambervale::codec::bytes {

#if defined(__clang__)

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

#else

// A 32-bit word at any address, allowed to alias bytes of any type.
using UnalignedWord = u32 __attribute__((aligned(1), may_alias));

inline u32 load32(const u8* p) {
  return *reinterpret_cast<const UnalignedWord*>(p);
}

inline void store32(u8* p, u32 value) {
  *reinterpret_cast<UnalignedWord*>(p) = value;
}

#endif

// A word at an address that is a multiple of 4: one plain load on every CPU.
using AlignedWord = u32 __attribute__((may_alias));
inline u32 loadAligned32(const u8* p) {
  return *static_cast<const AlignedWord*>(static_cast<const void*>(p));
}

inline void storeAligned32(u8* p, u32 value) {
  *static_cast<AlignedWord*>(static_cast<void*>(p)) = value;
}

// Four bytes from `from` to `to`.
inline void copy4(u8* to, const u8* from) {
  store32(to, load32(from));
}

// Eight bytes from `from` to `to`, the first word stored before the second is
// read: a source at least 4 bytes behind the destination keeps the
// forward-copy meaning.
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
