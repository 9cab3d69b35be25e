// Level-1 compressor, shaped for the console's CPU (MIPS II: no unaligned
// plain loads, no cheap multiply, a 16 KiB data cache). Greedy, with a probe
// that costs a handful of instructions: a shift/xor hash of the 4 bytes at a
// position into a table of positions that fits the data cache, a search step
// that grows over stretches that find nothing, zero runs measured a word at a
// time with aligned loads, and literals copied 8 bytes a step. Every block it
// writes is a valid FastLZ level-1 block.
#include "engine/suspend/block_codec.h"
#include "engine/suspend/block_codec_bytes.h"

namespace ambervale::codec {
namespace {

using bytes::load32;

// Habits of FastLZ's own encoder, kept so that no reader of the format meets a
// block shape it has never seen: a match starts only where at least 14 bytes
// remain, never covers the last 5 bytes, and sources of 16 bytes or fewer are
// all literals. They also keep every word read here inside the source.
constexpr u32 kMatchStartRoom = 14;
constexpr u32 kTailLiterals = 5;
constexpr u32 kAllLiteralsUpTo = 16;
// Level 1 can say 8192, but FastLZ's encoder stops at 8191; so do we.
constexpr u32 kMaxEncodedDistance = kMaxLevel1Distance - 1;
// The probe hashes and compares 4 bytes, so every match is at least that long.
constexpr u32 kProbeBytes = 4;
// The table: 4096 positions, 16 KiB on the console where a position is an
// address. Twice that (FastLZ's 8192) would be twice the data cache, and
// nearly every probe would miss it.
constexpr u32 kTableBits = 12;
constexpr u32 kTableEntries = 1u << kTableBits;
// The step grows by a byte after each 2^5 probes in a row that find nothing;
// a match resets it.
constexpr u32 kSkipShift = 5;
// Instruction sizes of a match: control and distance, plus the length byte of
// a long one.
constexpr u32 kShortMatchBytes = 2;
constexpr u32 kLongMatchBytes = 3;
// A match longer than one level-1 instruction goes in pieces of 262: the
// rest is then always at least 3 bytes, a match of its own.
constexpr u32 kLongPiece = kMaxLevel1Match - 2;
// Room the unchecked writer may touch beyond an instruction: literal copies run
// in whole 8-byte steps.
constexpr u32 kCopyOvershoot = 8;

// Three shifts and two xors: every bit of the 4 bytes reaches the 12 index
// bits, and gcc makes no multiply (which MIPS II would pay for in shift-adds).
inline u32 hashOf(u32 sequence) {
  return (sequence ^ (sequence >> 12) ^ (sequence >> 20)) & (kTableEntries - 1);
}

// Bytes of a run of `count` literals: one control byte per 32.
inline u32 literalCost(u32 count) {
  return count + ((count + kMaxLiteralRun - 1) >> 5);
}

// At least the bytes of literals and a match in level-1 pieces, with room
// for the 8-byte steps of the literal copy: 3 bytes per 262 of match are
// less than length / 64, one control byte per 32 literals.
inline u32 sequenceRoom(u32 count, u32 length) {
  return count + (count >> 5) + (length >> 6) + 1 + kLongMatchBytes + kCopyOvershoot;
}

// Address of the first differing byte: `p` plus the number of equal
// low-order bytes of two words that differ (x = a ^ b != 0), the lowest
// address being the lowest byte.
inline const u8* firstDifference(const u8* p, u32 x) {
  if ((x & 0xffff) == 0) {
    p += 2;
    x >>= 16;
  }
  return p + static_cast<u32>((x & 0xff) == 0);
}

// Literal runs of up to 32 bytes each; returns the position after them.
// Copies in whole 8-byte steps, which may write and read up to 7 bytes past
// the run.
__attribute__((always_inline)) inline u8* writeLiteralsInSteps(u8* op, const u8* from, u32 count) {
  while (count != 0) {
    const u32 run = count < kMaxLiteralRun ? count : kMaxLiteralRun;
    *op++ = static_cast<u8>(run - 1);
    u8* to = op;
    const u8* source = from;
    u8* const runEnd = op + run;
    do {
      bytes::copy8(to, source);
      to += 8;
      source += 8;
    } while (to < runEnd);
    op = runEnd;
    from += run;
    count -= run;
  }
  return op;
}

// The same, each byte exactly.
u8* writeLiteralsExactly(u8* op, const u8* from, u32 count) {
  while (count != 0) {
    const u32 run = count < kMaxLiteralRun ? count : kMaxLiteralRun;
    *op++ = static_cast<u8>(run - 1);
    bytes::copyBytes(op, from, run);
    op += run;
    from += run;
    count -= run;
  }
  return op;
}

// The exact bytes of a match of `length`.
u32 exactMatchCost(u32 length) {
  u32 cost = 0;
  for (; length > kMaxLevel1Match; length -= kLongPiece) cost += kLongMatchBytes;
  return cost + (length > kMaxShortMatch ? kLongMatchBytes : kShortMatchBytes);
}

// A match of 4 or more bytes at distance 1..8191, in level-1 pieces; what is
// left after each 262-byte piece is more than 2 bytes, so never too short for
// a match of its own. Returns the position after it.
__attribute__((always_inline)) inline u8* writeMatch(u8* op, u32 distance, u32 length) {
  const u32 code = distance - 1;
  const u8 high = static_cast<u8>(code >> 8);
  const u8 low = static_cast<u8>(code);
  for (; length > kMaxLevel1Match; length -= kLongPiece) {
    op[0] = static_cast<u8>((kLongMatchKind << kControlKindShift) | high);
    op[1] = static_cast<u8>(kLongPiece - kLongMatchBase);
    op[2] = low;
    op += kLongMatchBytes;
  }
  if (length > kMaxShortMatch) {
    op[0] = static_cast<u8>((kLongMatchKind << kControlKindShift) | high);
    op[1] = static_cast<u8>(length - kLongMatchBase);
    op[2] = low;
    return op + kLongMatchBytes;
  }
  op[0] = static_cast<u8>(((length - kMatchLengthBias) << kControlKindShift) | high);
  op[1] = low;
  return op + kShortMatchBytes;
}

// Literals and a match near the end of the output, each byte exactly; null
// when they do not fit before `end`. Out of line, so that the common path
// keeps its registers.
__attribute__((noinline, cold)) u8* writeSequenceExactly(u8* op, const u8* end, const u8* from,
                                                         u32 count, u32 distance, u32 length) {
  if (literalCost(count) + exactMatchCost(length) > static_cast<u32>(end - op)) return nullptr;
  return writeMatch(writeLiteralsExactly(op, from, count), distance, length);
}

class BlockWriter {
 public:
  BlockWriter(u8* output, u32 capacity)
      : op_(output),
        end_(output + capacity),
        shortLimit_(capacity >= kShortRoom ? end_ - kShortRoom + 1 : output) {}

  u8* position() const { return op_; }

  // Literals and then a match of 4 or more bytes; false when they would not
  // fit. Far from the output's end the literals are copied in whole 8-byte
  // steps (stray bytes past the run are overwritten by what follows; the
  // match's 4 bytes and the 5 that end every source lie behind the run, so
  // the reads stay inside the source); near it every byte is written exactly.
  bool sequence(const u8* from, u32 count, u32 distance, u32 length) {
    // The common short sequence needs only its position tested.
    const bool shortOne = count <= kMaxLiteralRun && length <= kMaxLevel1Match;
    if (!(shortOne && op_ < shortLimit_) && sequenceRoom(count, length) > room()) {
      u8* const next = writeSequenceExactly(op_, end_, from, count, distance, length);
      if (next == nullptr) return false;
      op_ = next;
      return true;
    }
    op_ = writeMatch(writeLiteralsInSteps(op_, from, count), distance, length);
    return true;
  }

  // The last literals of a block, each byte exactly.
  bool lastLiterals(const u8* from, u32 count) {
    if (literalCost(count) > room()) return false;
    op_ = writeLiteralsExactly(op_, from, count);
    return true;
  }

 private:
  u32 room() const { return static_cast<u32>(end_ - op_); }

  // Room for a literal run of up to 32 bytes and a match of up to 264:
  // sequenceRoom(32, 264).
  static constexpr u32 kShortRoom = kMaxLiteralRun + 1 + (kMaxLevel1Match >> 6) + 1 + kLongMatchBytes +
                                    kCopyOvershoot;

  u8* op_;
  u8* const end_;
  // A short sequence starting before this has its room (none does in an
  // output smaller than kShortRoom).
  u8* const shortLimit_;
};

// End of the match of p and q, which agree on their first kProbeBytes bytes,
// running at most up to `limit` (p < limit).
inline const u8* matchEndOf(const u8* p, const u8* q, const u8* const limit) {
  p += kProbeBytes;
  q += kProbeBytes;
  // Two words a turn while both fit before the limit.
  const u8* const pairsEnd = limit - 8;
  u32 difference;
  while (p <= pairsEnd) {
    difference = load32(p) ^ load32(q);
    if (difference != 0) return firstDifference(p, difference);
    difference = load32(p + 4) ^ load32(q + 4);
    if (difference != 0) return firstDifference(p + 4, difference);
    p += 8;
    q += 8;
  }
  while (p < limit && *p == *q) {
    ++p;
    ++q;
  }
  return p;
}

// End of the run of zero bytes from p (at least kProbeBytes long), at most up
// to `limit`: aligned words, four a turn, where the run is long.
inline const u8* zeroEndOf(const u8* p, const u8* const limit) {
  p += kProbeBytes;
  while (p < limit && (reinterpret_cast<usize>(p) & 3) != 0 && *p == 0) ++p;
  if ((reinterpret_cast<usize>(p) & 3) == 0) {
    while (static_cast<u32>(limit - p) >= 16) {
      if ((bytes::loadAligned32(p) | bytes::loadAligned32(p + 4) | bytes::loadAligned32(p + 8) |
           bytes::loadAligned32(p + 12)) != 0) {
        break;
      }
      p += 16;
    }
    while (static_cast<u32>(limit - p) >= 4) {
      const u32 word = bytes::loadAligned32(p);
      if (word != 0) return firstDifference(p, word);
      p += 4;
    }
  }
  while (p < limit && *p == 0) ++p;
  return p;
}

int compressLevel1(const u8* const in, const u32 length, u8* const out, const u32 capacity) {
  BlockWriter writer(out, capacity);
  if (length <= kAllLiteralsUpTo) {
    return writer.lastLiterals(in, length) ? static_cast<int>(writer.position() - out) : 0;
  }

  // Every slot starts at the source's first byte, which any probe may read.
  const u8* table[kTableEntries];
  for (u32 i = 0; i < kTableEntries; ++i) {
    table[i] = in;
  }

  const u8* const end = in + length;
  const u8* const lastStart = end - kMatchStartRoom;
  const u8* const matchLimit = end - kTailLiterals;
  const u8* anchor = in;
  // The first two bytes are literals.
  const u8* ip = in + 2;

  while (ip <= lastStart) {
    const u8* ref;
    const u8* matchEnd;
    // Stretches of 2^kSkipShift probes at one step; each stretch that finds
    // nothing makes the next one's step a byte longer. The last stretch ends
    // at the last position a match may start.
    for (u32 step = 1;; ++step) {
      u32 probes = 1u << kSkipShift;
      const u32 left = static_cast<u32>(lastStart - ip);
      if ((step << kSkipShift) > left) {
        probes = left / step + 1;
      }
      do {
        const u32 sequence = load32(ip);
        if (sequence == 0 && ip[-1] == 0) {
          // A zero run: a match at distance 1, measured without the table.
          ref = ip - 1;
          matchEnd = zeroEndOf(ip, matchLimit);
          goto found;
        }
        const u8** const slot = &table[hashOf(sequence)];
        ref = *slot;
        *slot = ip;
        // Slots hold earlier positions of this source, so distance 0 cannot
        // occur and the word at ref can always be read.
        if (load32(ref) == sequence && static_cast<u32>(ip - ref) <= kMaxEncodedDistance) {
          // Grow the match backwards over literals that a skip stepped over.
          while (ip > anchor && ref > in && ip[-1] == ref[-1]) {
            --ip;
            --ref;
          }
          matchEnd = matchEndOf(ip, ref, matchLimit);
          goto found;
        }
        ip += step;
      } while (--probes != 0);
      if (ip > lastStart) {
        goto tail;
      }
    }

  found:
    if (!writer.sequence(anchor, static_cast<u32>(ip - anchor), static_cast<u32>(ip - ref),
                         static_cast<u32>(matchEnd - ip))) {
      return 0;
    }
    // The positions inside the match stay out of the table: filling it there
    // costs a probe's work and, with this table, gave larger blocks.
    ip = matchEnd;
    anchor = matchEnd;
  }

tail:
  if (!writer.lastLiterals(anchor, static_cast<u32>(end - anchor))) {
    return 0;
  }
  return static_cast<int>(writer.position() - out);
}

}  // namespace

int fastlz_compress_bounded(const void* input, int length, void* output, int capacity) {
  if (input == nullptr || output == nullptr || length <= 0 || length > kMaxSourceLength ||
      capacity <= 0) {
    return 0;
  }
  return compressLevel1(static_cast<const u8*>(input), static_cast<u32>(length),
                        static_cast<u8*>(output), static_cast<u32>(capacity));
}

int fastlz_compress_level(int level, const void* input, int length, void* output) {
  if (level != 1) {
    return 0;
  }
  return fastlz_compress_bounded(input, length, output, fastlz_bound(length));
}

}  // namespace ambervale::codec
