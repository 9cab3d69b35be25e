// The block codec of the state image: FastLZ blocks, level 1 written, levels 1
// and 2 read. One block is one series of instructions with no header; the
// caller knows both the block's length and its expanded size.
//
// The same sources are compiled into the suspend-time routines, which run with
// no library at all: nothing here calls a function outside this codec, uses
// 64-bit arithmetic, divides, keeps globals or touches the FPU (the build's
// freestanding check refuses each of these in the codec's objects). The
// compressor multiplies once per probe, for its hash. Words at any address
// are read and written as block_codec_bytes.h says: lwl/lwr and swl/swr pairs
// on the console's CPU, which has no unaligned plain loads, single moves on
// the host.
//
// Control byte c of an instruction (t = c >> 5):
//
//   t = 0      000LLLLL                 literal run of L + 1 bytes (1..32)
//   t = 1..6   tttDDDDD dddddddd        match, length t + 2 (3..8)
//   t = 7      111DDDDD E dddddddd      level 1: match, length E + 9 (9..264)
//              111DDDDD E.. dddddddd    level 2: E bytes go on while 255;
//                                       length 9 + their sum
//   distance = (DDDDD << 8 | dddddddd) + 1; in level 2 the value 8191 is an
//   escape followed by F (2 bytes, high first): distance = 8192 + F.
//
// The top 3 bits of byte 0 carry the level (0: level 1, 1: level 2); byte 0 is
// always a literal run's control byte with those bits masked off.
#pragma once
#include "platform/types.h"

namespace ambervale::codec {

// Where the level tag sits in byte 0 and in every control byte's kind field.
inline constexpr u32 kControlKindShift = 5;
// Low 5 bits of a control byte: literal count - 1, or the distance's high bits.
inline constexpr u32 kControlLowMask = 0x1f;
// Level tags of byte 0; 2 to 7 name no level.
inline constexpr u32 kLevel1Tag = 0;
inline constexpr u32 kLevel2Tag = 1;

// A literal run holds 1 to 32 bytes: its count - 1 lives in 5 bits.
inline constexpr u32 kMaxLiteralRun = 32;
// Match lengths: kind t gives t + 2, so the shortest match is 3 bytes and a
// short match (t = 1..6) at most 8; kind 7 is a long match.
inline constexpr u32 kMatchLengthBias = 2;
inline constexpr u32 kMinMatch = 3;
inline constexpr u32 kMaxShortMatch = 8;
inline constexpr u32 kLongMatchKind = 7;
// A long match's length is 9 plus its extension byte(s).
inline constexpr u32 kLongMatchBase = kLongMatchKind + kMatchLengthBias;
// Level 1 has one extension byte: 9 + 255.
inline constexpr u32 kMaxLevel1Match = kLongMatchBase + 255;
// Level 2 extension bytes go on while they read this value.
inline constexpr u32 kLevel2ExtensionMore = 255;
// A distance is its 13-bit field + 1.
inline constexpr u32 kDistanceBits = 13;
inline constexpr u32 kMaxLevel1Distance = 1u << kDistanceBits;
// Level 2: the field's top value announces a 16-bit far distance, so near
// distances end one below it and far ones start at 8192.
inline constexpr u32 kLevel2FarEscape = kMaxLevel1Distance - 1;
inline constexpr u32 kLevel2FarBase = kMaxLevel1Distance;
inline constexpr u32 kMaxLevel2Distance = kLevel2FarBase + 0xffff;

// The compressor's working memory: a table of 8192 source positions, each
// kept as the low 16 bits of its address (distances reach only 8191 back, so
// those bits tell a position apart from every other that could still be
// used), 16 KiB. The caller may hand one in (the snapshot routine gives it the
// scratchpad, whose 1-clock accesses never compete with the source and the
// block for the data cache); without one the compressor keeps its own on the
// stack.
inline constexpr u32 kCompressorTableBits = 13;
inline constexpr u32 kCompressorTableEntries = 1u << kCompressorTableBits;
struct alignas(4) CompressorTable {
  u16 slots[kCompressorTableEntries];
};
static_assert(sizeof(CompressorTable) == 0x4000);

// Largest source the compressor takes: keeps the worst-case bound in an int.
inline constexpr int kMaxSourceLength = 0x40000000;

// Worst-case block length for n source bytes: all literals, one control byte
// per 32 (n + ceil(n / 32)). Every block written is at most this long.
constexpr int fastlz_bound(int length) {
  return length <= 0 ? 0 : length + ((length + static_cast<int>(kMaxLiteralRun) - 1) >> 5);
}
static_assert(fastlz_bound(0x02000000) == 34603008);
static_assert(fastlz_bound(0x00400000) == 4325376);
static_assert(fastlz_bound(1) == 2 && fastlz_bound(32) == 33 && fastlz_bound(33) == 35);

// Compresses `length` bytes at `input` into one block at `output` and returns
// the block's length. Only level 1 is written; any other level returns 0, as
// does a length of 0 or above kMaxSourceLength. `output` must have room for
// fastlz_bound(length) bytes. The source is read in one call (32 MiB is fine).
int fastlz_compress_level(int level, const void* input, int length, void* output);

// As fastlz_compress_level at level 1, but writes only inside the first
// `capacity` bytes of `output`, and returns 0 when the block would not fit
// there (what was written before the stop is left in place). With a capacity
// of fastlz_bound(length) or more it always succeeds. Like the expander, it
// may leave scratch bytes past the returned length, inside the capacity
// (whole-word copies); a caller that needs those bytes clean clears them.
// `table`, when given, is the working memory; its contents before and after
// mean nothing.
int fastlz_compress_bounded(const void* input, int length, void* output, int capacity,
                            CompressorTable* table = nullptr);

// Expands one level-1 or level-2 block into `output` and returns the number of
// bytes written. Returns 0 for an empty block, a level tag other than 1 or 2,
// or the first instruction that would read beyond the block, reach before the
// start of the output or write beyond `maxout` bytes; it stops there and leaves
// what it wrote in place. Bytes past the returned count but inside `maxout`
// may have been written as scratch. Whether the count is the size the caller
// expected is the caller's test (or use fastlz_validate).
int fastlz_decompress(const void* input, int length, void* output, int maxout);

// Walks a block as fastlz_decompress would, writing nothing, and tells whether
// it expands to exactly `expandedLength` bytes. Agrees with
// fastlz_decompress(input, length, output, expandedLength) == expandedLength.
bool fastlz_validate(const void* input, int length, int expandedLength);

}  // namespace ambervale::codec
