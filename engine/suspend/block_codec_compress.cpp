// Level-1 compressor, shaped for the console's CPU (MIPS II: no unaligned
// plain loads, a multiply that stalls, a 16 KiB data cache that the source and
// the block stream through). Greedy, with a probe of about a dozen
// instructions: a multiplicative hash of the 4 bytes at a position into a
// table of positions (in the scratchpad on the console, where looking up
// costs no line fill), probes sixteen at a time at a step that grows over
// stretches that find nothing and comes back to 1 at the next match, zero
// runs measured a word at a time with aligned loads, and literals copied 8
// bytes a step. In the snapshot routine the bulk of the loop runs as
// hand-scheduled machine code (block_codec_compress_bulk.S) that makes the
// same decisions. Every block it writes is a valid FastLZ level-1 block.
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
// The first word compared after a probe's lies before the match limit.
static_assert(kMatchStartRoom >= 2 * kProbeBytes + kTailLiterals);
// Probes go sixteen at a time, with one test of the position between groups.
constexpr u32 kProbesPerGroup = 16;
// The step grows by a byte after each 2^0 groups (16 probes) in a row that
// find nothing, up to kMaxStep; a match resets it. The cap keeps a long
// stretch of incompressible data from leaving the step so long that the
// compressible memory after it is crossed before a probe lands on a match.
constexpr u32 kSkipShift = 0;
constexpr u32 kMaxStep = 16;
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

// The table slot of a 4-byte sequence as a byte offset into the table: the
// top 13 bits of a multiplicative hash, which mixes every bit of the 4 bytes
// into them (shift/xor hashes of as few instructions left whole bytes out and
// gave blocks up to 10% larger), already where the offset needs them.
constexpr u32 kHashMultiplier = 2654435761u;
constexpr u32 kHashShift = 32 - kCompressorTableBits - 1;
constexpr u32 kSlotMask = (kCompressorTableEntries - 1) << 1;

// The multiplier, hidden from the optimiser: gcc tuned for MIPS II turns a
// multiply by a constant into 18 shifts and adds, where one multu and one
// mflo do.
inline u32 hashMultiplier() {
  u32 multiplier = kHashMultiplier;
  asm("" : "+r"(multiplier));
  return multiplier;
}

inline u16* slotOf(CompressorTable& table, u32 sequence, u32 multiplier) {
  const u32 offset = ((sequence * multiplier) >> kHashShift) & kSlotMask;
  return static_cast<u16*>(static_cast<void*>(reinterpret_cast<u8*>(table.slots) + offset));
}

// What a slot keeps of a position: the low 16 bits of its address.
inline u16 slotValue(const u8* at) { return static_cast<u16>(reinterpret_cast<usize>(at)); }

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

// A match of 3 or more bytes at distance 1..8191, in level-1 pieces; what is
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

// Any other sequence: long literal runs or matches, or near the end; null
// when it does not fit before `end`. Out of line and given plain values, so
// that the writer's position stays in a register of the caller.
__attribute__((noinline)) u8* writeLongSequence(u8* op, const u8* end, const u8* from, u32 count,
                                                u32 distance, u32 length) {
  if (sequenceRoom(count, length) > static_cast<u32>(end - op)) {
    return writeSequenceExactly(op, end, from, count, distance, length);
  }
  return writeMatch(writeLiteralsInSteps(op, from, count), distance, length);
}

class BlockWriter {
 public:
  BlockWriter(u8* output, u32 capacity)
      : op_(output),
        end_(output + capacity),
        shortLimit_(capacity >= kShortRoom ? end_ - kShortRoom + 1 : output) {}

  u8* position() const { return op_; }
  // For a writer outside this class that keeps the same rules (the bulk).
  void moveTo(u8* op) { op_ = op; }
  const u8* shortLimit() const { return shortLimit_; }

  // Literals and then a match of 4 or more bytes; false when they would not
  // fit. Far from the output's end the literals are copied in whole 8-byte
  // steps (stray bytes past the run are overwritten by what follows; the
  // match's 4 bytes and the 5 that end every source lie behind the run, so
  // the reads stay inside the source); near it every byte is written exactly.
  bool sequence(const u8* from, u32 count, u32 distance, u32 length) {
    // The common short sequence needs only its position tested: at most 32
    // literals, copied in whole 8-byte steps, and one match instruction. Any
    // other starts again from op_ (what the short path wrote past it is
    // overwritten).
    if (op_ < shortLimit_) {
      u8* op = op_;
      if (count != 0) {
        if (count > kMaxLiteralRun) goto other;
        *op++ = static_cast<u8>(count - 1);
        bytes::copy8(op, from);
        if (count > 8) {
          u8* to = op + 8;
          const u8* source = from + 8;
          do {
            bytes::copy8(to, source);
            to += 8;
            source += 8;
          } while (to < op + count);
        }
        op += count;
      }
      const u32 code = distance - 1;
      if (length <= kMaxShortMatch) {
        op[0] = static_cast<u8>(((length - kMatchLengthBias) << kControlKindShift) + (code >> 8));
        op[1] = static_cast<u8>(code);
        op_ = op + kShortMatchBytes;
        return true;
      }
      if (length <= kMaxLevel1Match) {
        op[0] = static_cast<u8>((kLongMatchKind << kControlKindShift) + (code >> 8));
        op[1] = static_cast<u8>(length - kLongMatchBase);
        op[2] = static_cast<u8>(code);
        op_ = op + kLongMatchBytes;
        return true;
      }
    }
  other:
    u8* const next = writeLongSequence(op_, end_, from, count, distance, length);
    if (next == nullptr) return false;
    op_ = next;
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

// End of the match of p and q, which agree on the bytes before them (p may
// equal limit), running at most up to `limit`.
inline const u8* matchEndFrom(const u8* p, const u8* q, const u8* const limit) {
  // Two words a turn while both fit before the limit.
  const u8* const pairsEnd = limit - 8;
  while (p <= pairsEnd) {
    u32 difference = load32(p) ^ load32(q);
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

// End of the run of zero bytes from p, whose first kProbeBytes are zero, at
// most up to `limit`: aligned words, four a turn, where the run is long.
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

#if defined(AMBERVALE_COMPRESS_BULK)
// The bulk of the loop below in hand-scheduled machine code for the console's
// CPU (block_codec_compress_bulk.S): the same decisions, the same bytes. It
// runs while groups of probes start at or before groupLimit and hands back a
// search due past it, or any candidate that is not a common sequence.
struct CompressorBulkState {
  const u8* ip;
  const u8* anchor;
  u8* op;
  u32 step;
  const u8* ref;
  u32 sequence;
  const u8* in;
  CompressorTable* table;
  const u8* groupLimit;
  const u8* shortLimit;
  u32 multiplier;
  const u8* matchLimit;
};
static_assert(sizeof(CompressorBulkState) == 48);
constexpr u32 kBulkSearchDue = 0;
constexpr u32 kBulkCandidate = 1;
// What the machine code is written for: a step that grows after every group
// of 16 probes, up to 16, and this hash.
static_assert(kSkipShift == 0 && kProbesPerGroup == 16 && kMaxStep == 16);
static_assert(kHashShift == 18 && kSlotMask == 0x3ffe);
extern "C" u32 compressBulk(CompressorBulkState* state);
#endif

// One probe: the sequence at `at`, its slot, the position the slot held and
// the slot given `at`. True when the held position lies at most 8191 bytes
// back and starts with the same 4 bytes (a candidate; a distance of 0, from a
// slot 64 KiB stale, is left to the caller). No byte of the source is read
// for a position further back, so stale slots cost no cache line.
__attribute__((always_inline)) inline bool probe(CompressorTable& table, u32 multiplier, const u8* at,
                                                 u32& sequence, const u8*& ref) {
  sequence = load32(at);
  u16* const slot = slotOf(table, sequence, multiplier);
  const u32 distance = (static_cast<u32>(reinterpret_cast<usize>(at)) - *slot) & 0xffff;
  *slot = slotValue(at);
  ref = at - distance;
  return distance <= kMaxEncodedDistance && load32(ref) == sequence;
}

__attribute__((noinline)) int compressLevel1(const u8* const in, const u32 length, u8* const out, const u32 capacity,
                   CompressorTable& table) {
  BlockWriter writer(out, capacity);
  if (length <= kAllLiteralsUpTo) {
    return writer.lastLiterals(in, length) ? static_cast<int>(writer.position() - out) : 0;
  }

  // Every slot starts at the source's second byte, and no slot is ever given
  // the first: a candidate and the byte before it always lie inside the
  // source (until 64 KiB in, a slot names exactly what it was given; later
  // one 64 KiB stale names a position that far back at most, still inside).
  for (u32 i = 0; i < kCompressorTableEntries; ++i) {
    table.slots[i] = slotValue(in + 1);
  }

  const u8* const end = in + length;
  const u8* const lastStart = end - kMatchStartRoom;
  const u8* const matchLimit = end - kTailLiterals;
  // Groups of probes start no later than this, so that a whole group at the
  // longest step stays at or before lastStart; beyond it probes go one by one.
  const u32 groupReach = (kProbesPerGroup - 1) * kMaxStep;
  const u8* const groupLimit = static_cast<u32>(lastStart - in) > groupReach + 2 ? lastStart - groupReach : in;
  const u32 multiplier = hashMultiplier();
  const u8* anchor = in;
  // The first two bytes are literals.
  const u8* ip = in + 2;
#if defined(AMBERVALE_COMPRESS_BULK)
  // The bulk's groups read the word at the position after their last probe
  // too: they start no later than a whole group before lastStart.
  const u32 bulkReach = kProbesPerGroup * kMaxStep;
  CompressorBulkState bulk{};
  bulk.in = in;
  bulk.table = &table;
  bulk.groupLimit = static_cast<u32>(lastStart - in) > bulkReach + 2 ? lastStart - bulkReach : in;
  bulk.shortLimit = writer.shortLimit();
  bulk.multiplier = multiplier;
  bulk.matchLimit = matchLimit;
#endif
  u32 sequence;
  const u8* ref;
  const u8* matchEnd;
  u32 step;
  u32 groupsLeft;

  for (;;) {
    // Groups of probes at one step; each 2^kSkipShift groups that find
    // nothing make the step a byte longer, up to kMaxStep.
    step = 1;
    groupsLeft = 1u << kSkipShift;
#if defined(AMBERVALE_COMPRESS_BULK)
    if (ip <= bulk.groupLimit) {
      bulk.ip = ip;
      bulk.anchor = anchor;
      bulk.op = writer.position();
      const u32 handedBack = compressBulk(&bulk);
      ip = bulk.ip;
      anchor = bulk.anchor;
      writer.moveTo(bulk.op);
      step = bulk.step;
      if (handedBack == kBulkCandidate) {
        ref = bulk.ref;
        sequence = bulk.sequence;
        goto candidate;
      }
    }
#endif
    for (;;) {
      if (ip > groupLimit) {
        // Near the end: one probe at a time, one byte apart.
        for (; ip <= lastStart; ++ip) {
          if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
        }
        goto tail;
      }
      // kProbesPerGroup probes, written out.
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (probe(table, multiplier, ip, sequence, ref)) goto candidate;
      ip += step;
      if (--groupsLeft == 0) {
        groupsLeft = 1u << kSkipShift;
        if (step < kMaxStep) ++step;
      }
      continue;

    candidate:
      {
        // The word after the probe's lies before the match limit whenever a
        // match may start (14 bytes before the end): no test for it. Most
        // matches end inside it; only longer ones can be zero runs or come
        // from a slot 64 KiB stale (distance 0), so only they are tested
        // for those.
        const u32 difference = load32(ip + kProbeBytes) ^ load32(ref + kProbeBytes);
        if (difference != 0) {
          matchEnd = firstDifference(ip + kProbeBytes, difference);
        } else {
          if (ref == ip) {
            ++ip;
            continue;
          }
          if (sequence == 0 && ip[-1] == 0) {
            // A zero run: a match at distance 1, measured without the table,
            // grown backwards over zeros that a skip stepped over.
            matchEnd = zeroEndOf(ip, matchLimit);
            while (ip > anchor + 1 && ip[-2] == 0) --ip;
            ref = ip - 1;
            break;
          }
          matchEnd = matchEndFrom(ip + 2 * kProbeBytes, ref + 2 * kProbeBytes, matchLimit);
        }
      }
      // Grow the match backwards over literals that a skip stepped over (or
      // that an earlier probe of the same slot missed).
      // (The first test reads inside the source: no slot holds its first byte.)
      if (ip[-1] == ref[-1]) {
        while (ip > anchor && ref > in && ip[-1] == ref[-1]) {
          --ip;
          --ref;
        }
      }
      break;
    }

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

// With a table of its own on the stack; out of line, so that a caller who
// hands in a table has no such frame.
__attribute__((noinline)) int compressWithOwnTable(const u8* in, u32 length, u8* out, u32 capacity) {
  CompressorTable own;
  return compressLevel1(in, length, out, capacity, own);
}

}  // namespace

int fastlz_compress_bounded(const void* input, int length, void* output, int capacity,
                            CompressorTable* table) {
  if (input == nullptr || output == nullptr || length <= 0 || length > kMaxSourceLength ||
      capacity <= 0) {
    return 0;
  }
  const u8* const in = static_cast<const u8*>(input);
  u8* const out = static_cast<u8*>(output);
  if (table == nullptr) {
    return compressWithOwnTable(in, static_cast<u32>(length), out, static_cast<u32>(capacity));
  }
  return compressLevel1(in, static_cast<u32>(length), out, static_cast<u32>(capacity), *table);
}

int fastlz_compress_level(int level, const void* input, int length, void* output) {
  if (level != 1) {
    return 0;
  }
  return fastlz_compress_bounded(input, length, output, fastlz_bound(length));
}

}  // namespace ambervale::codec
