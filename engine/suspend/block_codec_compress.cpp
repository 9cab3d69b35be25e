// Level-1 compressor. Greedy, one hash probe per position, and a search step
// that grows while no match turns up, so incompressible memory is crossed at a
// fraction of the per-byte cost while matches are still found at once where
// they start again. Every block it writes is a valid FastLZ level-1 block.
#include "engine/suspend/block_codec.h"
#include "engine/suspend/block_codec_bytes.h"

namespace ambervale::codec {
namespace {

using bytes::load32;

// Knuth's multiplicative hash: spreads the 4 bytes at a position over the top
// bits, which index the table.
constexpr u32 kHashMultiplier = 2654435761u;
// Habits of FastLZ's own encoder, kept so that no reader of the format meets a
// block shape it has never seen: a match starts only where at least 14 bytes
// remain, never covers the last 5 bytes, and sources of 16 bytes or fewer are
// all literals. They also keep every word read here inside the source.
constexpr u32 kMatchStartRoom = 14;
constexpr u32 kTailLiterals = 5;
constexpr u32 kAllLiteralsUpTo = 16;
// Level 1 can say 8192, but FastLZ's encoder stops at 8191; so do we.
constexpr u32 kMaxEncodedDistance = kMaxLevel1Distance - 1;
// The probe hashes and compares 4 bytes, so every match is at least that
// long. Probing 3 bytes, as FastLZ's encoder does, finds more (shorter)
// matches: blocks of game memory come out larger overall and compression
// about a third slower, as the benchmark showed; only noisy 16-bit images
// gain from the 3-byte matches.
constexpr u32 kProbeBytes = 4;
// After each 2^6 = 64 probes in a row that find nothing the step grows by a
// byte; a match resets it.
constexpr u32 kSkipTrigger = 6;
// Instruction sizes of a match: control and distance, plus the length byte of
// a long one.
constexpr u32 kShortMatchBytes = 2;
constexpr u32 kLongMatchBytes = 3;
// Room that the branch-free sequence writer may touch: a control byte, a
// 32-byte literal copy and a long match.
constexpr u32 kSequenceRoom = 1 + kMaxLiteralRun + kLongMatchBytes;

inline u32 hashOf(u32 sequence) {
  return (sequence * kHashMultiplier) >> (32 - kHashBits);
}

// Bytes of a run of `count` literals: one control byte per 32.
inline u32 literalCost(u32 count) {
  return count + ((count + kMaxLiteralRun - 1) >> 5);
}

// Number of equal low-order bytes of two words that differ (x = a ^ b != 0),
// the first of them being the lowest address. Without branches: short
// matches end at unpredictable bytes.
inline u32 equalLowBytes(u32 x) {
  return static_cast<u32>((x & 0xff) == 0) + static_cast<u32>((x & 0xffff) == 0) +
         static_cast<u32>((x & 0xffffff) == 0);
}

class BlockWriter {
 public:
  BlockWriter(u8* output, u32 capacity) : op_(output), end_(output + capacity) {}

  u8* position() const { return op_; }

  // Literal runs of up to 32 bytes; false when they would not fit. `readable`
  // is how many bytes may be read from `from` (at least `count`).
  bool literals(const u8* from, u32 count, u32 readable) {
    const u32 cost = literalCost(count);
    if (cost > room()) {
      return false;
    }
    // The common short run, with room to spare on both sides: one fixed
    // 32-byte copy whose surplus the next instruction overwrites.
    if (count <= kMaxLiteralRun && readable >= kMaxLiteralRun && room() - cost >= kMaxLiteralRun) {
      if (count != 0) {
        *op_++ = static_cast<u8>(count - 1);
        bytes::copy8(op_, from);
        bytes::copy8(op_ + 8, from + 8);
        bytes::copy8(op_ + 16, from + 16);
        bytes::copy8(op_ + 24, from + 24);
        op_ += count;
      }
      return true;
    }
    while (count >= kMaxLiteralRun) {
      *op_++ = static_cast<u8>(kMaxLiteralRun - 1);
      bytes::copyDisjoint(op_, from, kMaxLiteralRun);
      op_ += kMaxLiteralRun;
      from += kMaxLiteralRun;
      count -= kMaxLiteralRun;
    }
    if (count != 0) {
      *op_++ = static_cast<u8>(count - 1);
      bytes::copyDisjoint(op_, from, count);
      op_ += count;
    }
    return true;
  }

  // Literals then a match: the shape of nearly every step. With room for the
  // most either can need, a literal run of at most 32 and a match short of
  // a split, it is written with no branch on the lengths, which are the
  // least predictable values here; stray bytes past the end are overwritten
  // by what follows.
  bool sequence(const u8* from, u32 count, u32 readable, u32 distance, u32 length) {
    if (count > kMaxLiteralRun || length > kMaxLevel1Match || readable < kMaxLiteralRun ||
        room() < kSequenceRoom) {
      return literals(from, count, readable) && match(distance, length);
    }
    op_[0] = static_cast<u8>(count - 1);
    bytes::copy8(op_ + 1, from);
    bytes::copy8(op_ + 9, from + 8);
    bytes::copy8(op_ + 17, from + 16);
    bytes::copy8(op_ + 25, from + 24);
    op_ += count + static_cast<u32>(count != 0);
    const u32 code = distance - 1;
    const u32 high = code >> 8;
    const u8 low = static_cast<u8>(code);
    const bool isLong = length > kMaxShortMatch;
    const u32 kind = isLong ? kLongMatchKind : length - kMatchLengthBias;
    op_[0] = static_cast<u8>((kind << kControlKindShift) | high);
    op_[1] = isLong ? static_cast<u8>(length - kLongMatchBase) : low;
    op_[2] = low;
    op_ += kShortMatchBytes + static_cast<u32>(isLong);
    return true;
  }

  // A match of any length of 3 or more at distance 1..8191, in level-1 pieces;
  // false when it would not fit.
  bool match(u32 distance, u32 length) {
    const u32 code = distance - 1;
    const u8 high = static_cast<u8>(code >> 8);
    const u8 low = static_cast<u8>(code);
    while (length > kMaxLevel1Match) {
      // Leave at least a shortest match for the last piece.
      u32 piece = kMaxLevel1Match;
      if (length - piece < kMinMatch) {
        piece = length - kMinMatch;
      }
      if (!longMatch(high, low, piece)) {
        return false;
      }
      length -= piece;
    }
    if (length > kMaxShortMatch) {
      return longMatch(high, low, length);
    }
    if (room() < kShortMatchBytes) {
      return false;
    }
    op_[0] = static_cast<u8>(((length - kMatchLengthBias) << kControlKindShift) | high);
    op_[1] = low;
    op_ += kShortMatchBytes;
    return true;
  }

 private:
  u32 room() const { return static_cast<u32>(end_ - op_); }

  bool longMatch(u8 high, u8 low, u32 length) {
    if (room() < kLongMatchBytes) {
      return false;
    }
    op_[0] = static_cast<u8>((kLongMatchKind << kControlKindShift) | high);
    op_[1] = static_cast<u8>(length - kLongMatchBase);
    op_[2] = low;
    op_ += kLongMatchBytes;
    return true;
  }

  u8* op_;
  u8* const end_;
};

// Length of the match of p and q, which agree on their first kProbeBytes
// bytes, running at most up to `limit` (p < limit).
inline const u8* matchEndOf(const u8* p, const u8* q, const u8* const limit) {
  p += kProbeBytes;
  q += kProbeBytes;
  while (static_cast<u32>(limit - p) >= 4) {
    const u32 difference = load32(p) ^ load32(q);
    if (difference != 0) {
      return p + equalLowBytes(difference);
    }
    p += 4;
    q += 4;
  }
  while (p < limit && *p == *q) {
    ++p;
    ++q;
  }
  return p;
}

int compressLevel1(const u8* const in, const u32 length, u8* const out, const u32 capacity) {
  BlockWriter writer(out, capacity);
  if (length <= kAllLiteralsUpTo) {
    return writer.literals(in, length, length) ? static_cast<int>(writer.position() - out) : 0;
  }

  u32 table[kHashEntries];
  for (u32 i = 0; i < kHashEntries; ++i) {
    table[i] = 0;
  }
  auto remember = [&](const u8* at) { table[hashOf(load32(at))] = static_cast<u32>(at - in); };

  const u8* const end = in + length;
  const u8* const lastStart = end - kMatchStartRoom;
  const u8* const matchLimit = end - kTailLiterals;
  const u8* anchor = in;
  // The first two bytes are literals; the second one seeds the table.
  remember(in + 1);
  const u8* ip = in + 2;

  while (ip <= lastStart) {
    const u8* ref;
    u32 probes = 1u << kSkipTrigger;
    for (;;) {
      const u32 sequence = load32(ip);
      const u32 slot = hashOf(sequence);
      ref = in + table[slot];
      table[slot] = static_cast<u32>(ip - in);
      // Both tests make one branch, which mispredicts once per match rather
      // than twice. A candidate too far away is not read at all (it would
      // miss the cache): the byte behind ip stands in for it. Table
      // positions lie behind ip, so distance 0 cannot occur.
      const u32 distance = static_cast<u32>(ip - ref);
      const u32 near = static_cast<u32>(distance <= kMaxEncodedDistance);
      const u32 checked = ((distance - 1) & (0u - near)) + 1;
      const u32 same = static_cast<u32>(load32(ip - checked) == sequence);
      if ((near & same) != 0) {
        break;
      }
      ip += probes++ >> kSkipTrigger;
      if (ip > lastStart) {
        goto tail;
      }
    }

    // Grow the match backwards over literals that a skip stepped over.
    while (ip > anchor && ref > in && ip[-1] == ref[-1]) {
      --ip;
      --ref;
    }
    {
      const u8* const matchEnd = matchEndOf(ip, ref, matchLimit);
      if (!writer.sequence(anchor, static_cast<u32>(ip - anchor), static_cast<u32>(end - anchor),
                           static_cast<u32>(ip - ref), static_cast<u32>(matchEnd - ip))) {
        return 0;
      }
      ip = matchEnd;
      anchor = matchEnd;
    }
    // Let the next match begin just behind this one's end.
    if (ip <= lastStart) {
      remember(ip - 2);
      remember(ip - 1);
    }
  }

tail:
  if (!writer.literals(anchor, static_cast<u32>(end - anchor), static_cast<u32>(end - anchor))) {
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
