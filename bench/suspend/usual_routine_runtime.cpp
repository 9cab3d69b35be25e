// memcpy and memset for the reference routines, which the usual encoder and
// decoder call for literal runs and their table. As a C library for this CPU
// would do them: bytes up to an aligned destination, then words (lwl/lwr
// loads where the source is not aligned), then the last bytes.
#include "platform/types.h"

namespace {

// A word at any address; gcc reads it with an lwl/lwr pair.
using UnalignedWord = u32 __attribute__((aligned(1), may_alias));
using Word = u32 __attribute__((may_alias));

// A destination (or source) already aligned to a word.
Word* aligned(u8* p) { return static_cast<Word*>(static_cast<void*>(p)); }
const Word* aligned(const u8* p) { return static_cast<const Word*>(static_cast<const void*>(p)); }

}  // namespace

extern "C" void* memcpy(void* to, const void* from, usize count);
extern "C" void* memset(void* to, int value, usize count);

extern "C" void* memcpy(void* to, const void* from, usize count) {
  u8* d = static_cast<u8*>(to);
  const u8* s = static_cast<const u8*>(from);
  if (count >= 8) {
    while ((reinterpret_cast<usize>(d) & 3) != 0) {
      *d++ = *s++;
      --count;
    }
    if ((reinterpret_cast<usize>(s) & 3) == 0) {
      for (; count >= 4; count -= 4, d += 4, s += 4) {
        *aligned(d) = *aligned(s);
      }
    } else {
      for (; count >= 4; count -= 4, d += 4, s += 4) {
        *aligned(d) = *reinterpret_cast<const UnalignedWord*>(s);
      }
    }
  }
  while (count-- != 0) {
    *d++ = *s++;
  }
  return to;
}

extern "C" void* memset(void* to, int value, usize count) {
  u8* d = static_cast<u8*>(to);
  const u8 byte = static_cast<u8>(value);
  while (count != 0 && (reinterpret_cast<usize>(d) & 3) != 0) {
    *d++ = byte;
    --count;
  }
  const u32 word = byte * 0x01010101u;
  for (; count >= 4; count -= 4, d += 4) {
    *aligned(d) = word;
  }
  while (count-- != 0) {
    *d++ = byte;
  }
  return to;
}
