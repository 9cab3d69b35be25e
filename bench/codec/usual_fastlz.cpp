/*
 * Writes and reads level-1 FastLZ blocks, keeping no state between calls. compress looks up each
 * position in a table of earlier ones; on a match it flushes the pending bytes through literals,
 * then writes the distance and length through match. decompress reverses this one control byte at
 * a time, copying either from the block or from its own earlier output. compress does not check
 * the output's capacity, so the caller must provide room for the worst case.
 */
#include "bench/codec/usual_fastlz.h"

#include <cstring>

namespace usual_fastlz {
namespace {

// Tied to the shift in hash3: 32 - 19 leaves 13 bits, which is 8192 slots.
constexpr int kHashEntries = 8192;
constexpr std::uint32_t kMaxDistance = 8191;
constexpr std::uint32_t kMaxPiece = 262;

std::uint32_t read24(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
}

std::uint32_t hash3(std::uint32_t v) { return (v * 2654435769u) >> 19; }

// A control byte c below 32 announces c + 1 literals. 70 bytes become runs of 32, 32 and 6 with
// controls 31, 31 and 5. A count of zero writes nothing, as happens when two matches touch.
std::uint8_t* literals(std::uint8_t* op, const std::uint8_t* from, std::uint32_t count) {
  while (count >= 32) {
    *op++ = 31;
    std::memcpy(op, from, 32);
    op += 32;
    from += 32;
    count -= 32;
  }
  if (count > 0) {
    *op++ = static_cast<std::uint8_t>(count - 1);
    std::memcpy(op, from, count);
    op += count;
  }
  return op;
}

// Length 300 at distance 1000 gives d = 0x3e7 and two pieces: e3 fd e7 for 262 bytes, then e3 1d
// e7 for 38. The last piece must have at least 3 bytes, because a length field of zero would read
// as a literal run.
std::uint8_t* match(std::uint8_t* op, std::uint32_t distance, std::uint32_t length) {
  const std::uint32_t d = distance - 1;
  while (length > kMaxPiece) {
    *op++ = static_cast<std::uint8_t>((7 << 5) | (d >> 8));
    *op++ = static_cast<std::uint8_t>(kMaxPiece - 9);
    *op++ = static_cast<std::uint8_t>(d);
    length -= kMaxPiece;
  }
  if (length < 9) {
    *op++ = static_cast<std::uint8_t>(((length - 2) << 5) | (d >> 8));
  } else {
    *op++ = static_cast<std::uint8_t>((7 << 5) | (d >> 8));
    *op++ = static_cast<std::uint8_t>(length - 9);
  }
  *op++ = static_cast<std::uint8_t>(d);
  return op;
}

}  // namespace

int compress(const std::uint8_t* input, int length, std::uint8_t* output) {
  const std::uint32_t n = static_cast<std::uint32_t>(length);
  std::uint8_t* op = output;
  // Short input is stored as literals, and empty input returns 0. This also keeps n - 14 below
  // from wrapping.
  if (n < 17) {
    return static_cast<int>(literals(op, input, n) - output);
  }
  std::uint32_t table[kHashEntries] = {};
  // Starting past the first byte makes the block open with literals, which decompress requires.
  const std::uint8_t* ip = input + 2;
  const std::uint8_t* anchor = input;
  const std::uint8_t* const lastStart = input + n - 14;
  // Matches stop here, so the last five bytes are always literals.
  const std::uint8_t* const matchEnd = input + n - 5;
  while (ip <= lastStart) {
    const std::uint32_t sequence = read24(ip);
    const std::uint32_t slot = hash3(sequence);
    const std::uint8_t* ref = input + table[slot];
    // Must follow the read of the slot, or the position would find itself.
    table[slot] = static_cast<std::uint32_t>(ip - input);
    const std::uint32_t distance = static_cast<std::uint32_t>(ip - ref);
    if (distance == 0 || distance > kMaxDistance || read24(ref) != sequence) {
      ++ip;
      continue;
    }
    const std::uint8_t* p = ip + 3;
    const std::uint8_t* q = ref + 3;
    // q may run past ip: an overlapping match encodes a repeating pattern, and the decoder's
    // bytewise copy rebuilds it.
    while (p < matchEnd && *p == *q) {
      ++p;
      ++q;
    }
    std::uint32_t matchLength = static_cast<std::uint32_t>(p - ip);
    // A last piece of 1 or 2 bytes cannot be a match: leave it to the search.
    const std::uint32_t rest = matchLength % kMaxPiece;
    // A match of 526 is 2 * 262 + 2, so it is cut to 524.
    if (matchLength > kMaxPiece && rest > 0 && rest < 3) {
      matchLength -= rest;
    }
    op = literals(op, anchor, static_cast<std::uint32_t>(ip - anchor));
    op = match(op, distance, matchLength);
    ip += matchLength;
    anchor = ip;
    if (ip <= lastStart) {
      table[hash3(read24(ip - 2))] = static_cast<std::uint32_t>(ip - 2 - input);
      table[hash3(read24(ip - 1))] = static_cast<std::uint32_t>(ip - 1 - input);
    }
  }
  op = literals(op, anchor, static_cast<std::uint32_t>(input + n - anchor));
  return static_cast<int>(op - output);
}

int decompress(const std::uint8_t* input, int length, std::uint8_t* output, int maxout) {
  // The top three bits of the first byte hold the level; zero is level 1. Zero is also the return
  // value for malformed input or too small an output.
  if (length <= 0 || (input[0] >> 5) != 0) {
    return 0;
  }
  const std::uint8_t* ip = input;
  const std::uint8_t* const ipEnd = input + length;
  std::uint8_t* op = output;
  std::uint8_t* const opEnd = output + maxout;
  std::uint32_t control = *ip++ & 31;
  for (;;) {
    if (control < 32) {
      const std::uint32_t run = control + 1;
      if (run > static_cast<std::uint32_t>(ipEnd - ip) || run > static_cast<std::uint32_t>(opEnd - op)) {
        return 0;
      }
      std::memcpy(op, ip, run);
      ip += run;
      op += run;
    } else {
      std::uint32_t matchLength = (control >> 5) + 2;
      if (matchLength == 9) {
        // The extra length byte comes before the distance byte, so the two reads cannot be
        // swapped.
        if (ip >= ipEnd) return 0;
        matchLength += *ip++;
      }
      if (ip >= ipEnd) return 0;
      const std::uint32_t distance = ((control & 31) << 8) + *ip++ + 1;
      if (distance > static_cast<std::uint32_t>(op - output) ||
          matchLength > static_cast<std::uint32_t>(opEnd - op)) {
        return 0;
      }
      const std::uint8_t* ref = op - distance;
      // The copy must go forward byte by byte, since the ranges may overlap: distance 1 repeats
      // the last byte.
      for (std::uint32_t i = 0; i < matchLength; ++i) {
        op[i] = ref[i];
      }
      op += matchLength;
    }
    if (ip >= ipEnd) {
      return static_cast<int>(op - output);
    }
    control = *ip++;
  }
}

}  // namespace usual_fastlz
