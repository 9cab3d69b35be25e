// Expander and validator of level-1 and level-2 blocks: one walk of the
// instructions, instantiated once writing and once only counting, so the two
// can never disagree on what a block means or where it goes wrong.
//
// Every length is tested against what is left (`length <= end - position`)
// before anything is read or written, so no sum can wrap on a 32-bit CPU.
// Level-1 instructions far from both ends of the block and of the output
// (nearly all of a 32 MiB block) need no such test at all: they go sixteen
// a turn with only their distances tested, and those only in the first 8 KiB
// of output, the console's CPU paying for no bound it cannot reach. Where room is left beyond an instruction, whole
// words are copied and a few scratch bytes may land past it, always inside
// the output's capacity; the next instructions overwrite them.
#include "engine/suspend/block_codec.h"
#include "engine/suspend/block_codec_bytes.h"

namespace ambervale::codec {
namespace {

using bytes::copy8;

// Room past an instruction that lets its copy run in whole 8-byte steps.
constexpr u32 kMatchSlack = 8;

// For a match at distance 1..7, the smallest multiple of the distance that is
// at least 8: once 8 bytes of the pattern stand, the rest is a plain 8-byte
// copy from that far back, which repeats the same pattern.
constexpr u8 kPatternStride[8] = {0, 8, 8, 9, 8, 10, 12, 14};

// A literal run of 1..32 bytes with at least 32 bytes of block and of room
// left: one fixed copy of 32.
inline void copyLiteralsFast(u8* op, const u8* ip) {
  copy8(op, ip);
  copy8(op + 8, ip + 8);
  copy8(op + 16, ip + 16);
  copy8(op + 24, ip + 24);
}

// A match with `room` bytes of capacity left from op (length <= room, and
// distance within what was produced). Whole 8-byte steps wherever 8 bytes of
// room remain past them; only the last bytes before the end of the capacity
// go one at a time, so a long match that ends the output exactly (as a
// level-2 block's last instruction may) is not copied byte by byte.
inline void copyMatch(u8* op, u32 distance, u32 length, u32 room) {
  const u8* ref = op - distance;
  u32 exact = length;
  if (room - length < kMatchSlack) {
    // The part that keeps kMatchSlack bytes of room behind it.
    const u32 spare = room - length;
    const u32 tail = kMatchSlack - spare < length ? kMatchSlack - spare : length;
    exact = tail;
    length -= tail;
  } else {
    exact = 0;
  }
  u8* to = op;
  const u8* from = ref;
  if (length != 0) {
    u8* const end = op + length;
    if (distance < 8) {
      bytes::copyBytes(to, from, 8);
      from = to + 8 - kPatternStride[distance];
      to += 8;
    }
    while (to < end) {
      copy8(to, from);
      to += 8;
      from += 8;
    }
    to = end;
    from = end - distance;
  }
  bytes::copyBytes(to, from, exact);
}

// `count` bytes (at least 1) from `from` to `to` in 8-byte steps, which may
// copy up to 7 bytes more. From 8 bytes back or more each step reads only
// bytes already written.
inline void copyInSteps(u8* to, const u8* from, u32 count) {
  u8* const end = to + count;
  do {
    copy8(to, from);
    to += 8;
    from += 8;
  } while (to < end);
}

// A match at distance 1 to 7, far from the output's end: whole-word steps
// that may write up to 15 scratch bytes past it. From 4 back a step of 4
// reads only bytes already written; a run of one byte is stored as aligned
// words of it; patterns of 2 and 3 bytes are built in registers. Out of line:
// these matches are long (zero runs), and the common path keeps its
// registers.
__attribute__((noinline)) void copyNearMatch(u8* op, u32 distance, u32 length) {
  const u8* const ref = op - distance;
  if (distance >= 4) {
    u8* const end = op + length;
    const u8* from = ref;
    for (u8* to = op; to < end; to += 4, from += 4) {
      bytes::copy4(to, from);
    }
  } else if (distance == 1) {
    u32 pattern = ref[0];
    pattern |= pattern << 8;
    pattern |= pattern << 16;
    bytes::store32(op, pattern);
    u8* p = op + 4 - (reinterpret_cast<usize>(op) & 3);
    u8* const end = op + length;
    while (p < end) {
      bytes::storeAligned32(p, pattern);
      bytes::storeAligned32(p + 4, pattern);
      bytes::storeAligned32(p + 8, pattern);
      bytes::storeAligned32(p + 12, pattern);
      p += 16;
    }
  } else if (distance == 2) {
    // A pattern of 2 bytes: whole words of it, which may run 3 bytes past.
    u32 pattern = static_cast<u32>(ref[0]) | static_cast<u32>(ref[1]) << 8;
    pattern |= pattern << 16;
    u8* const end = op + length;
    for (u8* to = op; to < end; to += 4) bytes::store32(to, pattern);
  } else {
    // A pattern of 3 bytes: the three words of every 12 bytes, which may run
    // 11 bytes past.
    const u32 x = static_cast<u32>(ref[0]) | static_cast<u32>(ref[1]) << 8 | static_cast<u32>(ref[2]) << 16;
    const u32 first = x | x << 24;
    const u32 second = x >> 8 | x << 16;
    const u32 third = x >> 16 | x << 8;
    u8* const end = op + length;
    for (u8* to = op; to < end; to += 12) {
      bytes::store32(to, first);
      bytes::store32(to + 4, second);
      bytes::store32(to + 8, third);
    }
  }
}

// A level-1 match whose control byte was read, with no length tested: the
// caller keeps it far from both ends. Reads the next instruction's control
// byte with the match's own (one step of the block pointer for both). False
// for a distance beyond what was produced (tested only with TestDistance: a
// walk 8 KiB or more into the output meets none, as no level-1 distance
// reaches further back). A match from 8 back or more goes
// in whole 8-byte steps (up to 7 scratch bytes past it), a nearer one in the
// out-of-line copy. The distance is tested as the match's start against the
// output's: the caller makes sure the output does not start within 8 KiB of
// address 0, so the subtraction cannot wrap.
template <bool TestDistance>
__attribute__((always_inline)) inline bool expandMatch(const u8*& ip, u8*& op, u8* const out, u32& control) {
  const u32 high = (control & kControlLowMask) << 8;
  if (control < (kLongMatchKind << kControlKindShift)) {
    // 3 to 8 bytes: from 8 back one 8-byte step.
    const u32 length = (control >> kControlKindShift) + kMatchLengthBias;
    const u32 distanceCode = high | ip[0];
    // One past the match's start, so that the test is one compare.
    const usize afterStart = reinterpret_cast<usize>(op) - distanceCode;
    if (TestDistance && afterStart <= reinterpret_cast<usize>(out)) {
      return false;
    }
    if (distanceCode >= 7) {
      copy8(op, reinterpret_cast<const u8*>(afterStart) - 1);
    } else {
      copyNearMatch(op, distanceCode + 1, length);
    }
    op += length;
    control = ip[1];
    ip += 2;
    return true;
  }
  const u32 length = kLongMatchBase + ip[0];
  const u32 distanceCode = high | ip[1];
  const usize afterStart = reinterpret_cast<usize>(op) - distanceCode;
  if (TestDistance && afterStart <= reinterpret_cast<usize>(out)) {
    return false;
  }
  if (distanceCode >= 7) {
    copyInSteps(op, reinterpret_cast<const u8*>(afterStart) - 1, length);
  } else {
    copyNearMatch(op, distanceCode + 1, length);
  }
  op += length;
  control = ip[2];
  ip += 3;
  return true;
}

// One step of the fast walk: a literal run and the match that follows it (as
// one nearly always does), or a literal run alone, or a match alone. Takes the
// control byte just read and leaves the next one read.
template <bool TestDistance>
__attribute__((always_inline)) inline bool expandStep(const u8*& ip, u8*& op, u8* const out, u32& control) {
  if (control < kMaxLiteralRun) {
    const u32 run = control + 1;
    copy8(op, ip);
    if (run > 8) {
      copy8(op + 8, ip + 8);
      if (run > 16) copyInSteps(op + 16, ip + 16, run - 16);
    }
    ip += run;
    op += run;
    control = *ip++;
    if (control < kMaxLiteralRun) return true;
  }
  return expandMatch<TestDistance>(ip, op, out, control);
}

// Room in the block and in the output beyond which sixteen steps cannot reach:
// each reads at most 38 bytes (a literal run's control and 32 bytes, a
// match's 3, the next control byte and the copies' word steps past them) and
// writes at most a literal run and a match, and the word steps add 15 bytes
// of scratch past the last.
constexpr u32 kFastTurn = 16;
constexpr u32 kFastBlockMargin = kFastTurn * (kMaxLiteralRun + 6) + 8;
constexpr u32 kFastRoom = kFastTurn * (kMaxLiteralRun + kMaxLevel1Match) + 24;

// kFastTurn steps, written out; false for a distance out of range.
template <bool TestDistance>
__attribute__((always_inline)) inline bool expandTurn(const u8*& ip, u8*& op, u8* const out, u32& control) {
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  if (!expandStep<TestDistance>(ip, op, out, control)) return false;
  return true;
}

// Level-1 instructions, sixteen steps a turn, while they lie far from both ends, where
// none can run past either: only each distance is tested against what was
// produced. Takes the instruction whose control byte was just read and leaves
// the first one near an end to the checked walk (the same results, errors
// included). False for a distance out of range.
inline bool expandFarFromEnds(const u8*& ipAt, const u8* const ipEnd, u8* const out, const u32 capacity,
                              u32& producedAt, u32& controlAt) {
  if (static_cast<u32>(ipEnd - ipAt) <= kFastBlockMargin || capacity - producedAt <= kFastRoom ||
      reinterpret_cast<usize>(out) <= kMaxLevel1Distance) {
    return true;
  }
  const u8* ip = ipAt;
  u32 control = controlAt;
  u8* op = out + producedAt;
  const u8* const ipLast = ipEnd - kFastBlockMargin;
  u8* const opLast = out + capacity - kFastRoom;
  // Until 8 KiB are out a match may reach before the output, and each
  // distance is tested; from there on none can.
  while (ip <= ipLast && op <= opLast && static_cast<u32>(op - out) < kMaxLevel1Distance) {
    if (!expandTurn<true>(ip, op, out, control)) return false;
  }
  while (ip <= ipLast && op <= opLast) {
    expandTurn<false>(ip, op, out, control);
  }
  ipAt = ip;
  producedAt = static_cast<u32>(op - out);
  controlAt = control;
  return true;
}

template <bool Level2, bool Write>
u32 walkBlock(const u8* ip, const u8* const ipEnd, u8* const out, const u32 capacity) {
  u32 produced = 0;
  u32 control = *ip++ & kControlLowMask;
  if constexpr (Write && !Level2) {
    if (!expandFarFromEnds(ip, ipEnd, out, capacity, produced, control)) {
      return 0;
    }
  }
  for (;;) {
    const u32 room = capacity - produced;
    if (control < kMaxLiteralRun) {
      const u32 run = control + 1;
      const u32 left = static_cast<u32>(ipEnd - ip);
      if (run > left || run > room) {
        return 0;
      }
      if constexpr (Write) {
        if (left >= kMaxLiteralRun && room >= kMaxLiteralRun) {
          copyLiteralsFast(out + produced, ip);
        } else {
          bytes::copyBytes(out + produced, ip, run);
        }
      }
      ip += run;
      produced += run;
    } else {
      u32 length = (control >> kControlKindShift) + kMatchLengthBias;
      u32 distance = (control & kControlLowMask) << 8;
      if (length == kLongMatchBase) {
        if constexpr (Level2) {
          u32 extension;
          do {
            if (ip >= ipEnd) {
              return 0;
            }
            extension = *ip++;
            length += extension;
            // Stop as soon as it cannot fit: a corrupt block full of 255s
            // would otherwise overflow the sum.
            if (length > room) {
              return 0;
            }
          } while (extension == kLevel2ExtensionMore);
        } else {
          if (ip >= ipEnd) {
            return 0;
          }
          length += *ip++;
        }
      }
      if (ip >= ipEnd) {
        return 0;
      }
      distance |= *ip++;
      if constexpr (Level2) {
        if (distance == kLevel2FarEscape) {
          if (ipEnd - ip < 2) {
            return 0;
          }
          distance = kLevel2FarBase - 1 + (static_cast<u32>(ip[0]) << 8 | ip[1]);
          ip += 2;
        }
      }
      distance += 1;
      if (distance > produced || length > room) {
        return 0;
      }
      if constexpr (Write) {
        copyMatch(out + produced, distance, length, room);
      }
      produced += length;
    }
    if (ip >= ipEnd) {
      return produced;
    }
    control = *ip++;
  }
}

template <bool Write>
u32 walk(const void* input, int length, void* output, int capacity) {
  if (input == nullptr || length <= 0 || capacity <= 0) {
    return 0;
  }
  const u8* const block = static_cast<const u8*>(input);
  const u8* const blockEnd = block + length;
  u8* const out = static_cast<u8*>(output);
  const u32 room = static_cast<u32>(capacity);
  switch (block[0] >> kControlKindShift) {
    case kLevel1Tag:
      return walkBlock<false, Write>(block, blockEnd, out, room);
    case kLevel2Tag:
      return walkBlock<true, Write>(block, blockEnd, out, room);
    default:
      return 0;
  }
}

}  // namespace

int fastlz_decompress(const void* input, int length, void* output, int maxout) {
  if (output == nullptr) {
    return 0;
  }
  return static_cast<int>(walk<true>(input, length, output, maxout));
}

bool fastlz_validate(const void* input, int length, int expandedLength) {
  return expandedLength > 0 && walk<false>(input, length, nullptr, expandedLength) ==
                                   static_cast<u32>(expandedLength);
}

}  // namespace ambervale::codec
