// Where a state was made: one versioned record in the state header's words
// 0xa0..0xfb, filled by the engine just before the file's checksum is stamped
// and compared with the running console before a load. A state of another
// system version, console model, game or memory layout would wake into
// kernel code, drivers or memory that are not the ones it was taken with.
// Freestanding: the engine, the menu and the host tool share it.
//
//   word  0  'AVOR'            0x52 4f 56 41: "AVOR" read as a little-endian word
//   word  1  record version    1
//   word  2  console model     sceKernelGetModel
//   word  3  system version    sceKernelDevkitVersion (0x06060010 is 6.60)
//   words 4..6  game identifier, 12 bytes, zero-terminated
//   words 7..14 partitions 2, 8, 9, 11: start, size (0, 0 when absent)
//   words 15..22 zero (the header's last word, after the record, is the
//               save's stack pointer, stored at the save)
#pragma once
#include "platform/types.h"

namespace ambervale::origin {

inline constexpr u32 kRecordWords = 23;
inline constexpr u32 kMarker = 0x524f5641;  // "AVOR"
inline constexpr u32 kVersion = 1;
inline constexpr u32 kGameIdBytes = 12;

// The partitions whose layout a state depends on: the game's (2), the two of
// the upper memory (8, 9) and the Media Engine's save area (11).
inline constexpr u32 kPartitionCount = 4;
inline constexpr SceUID kRecordedPartitions[kPartitionCount] = {2, 8, 9, 11};

struct PartitionExtent {
  u32 start;
  u32 size;
};

struct OriginFacts {
  s32 model;
  s32 systemVersion;
  char gameId[kGameIdBytes];
  PartitionExtent partitions[kPartitionCount];
};

// What differs first, in the order a player can most easily act on.
enum class Difference : u32 {
  kNone = 0,
  kSystemVersion,
  kModel,
  kGame,
  kPartition2,
  kPartition8,
  kPartition9,
  kPartition11,
};

// Two short lines for the player, such as "made on 6.60" and "this console
// runs 6.61"; each buffer takes `bytes` bytes and is always terminated.
inline constexpr u32 kLineBytes = 40;

inline constexpr u32 kModelWord = 2;
inline constexpr u32 kSystemVersionWord = 3;
inline constexpr u32 kGameIdWord = 4;
inline constexpr u32 kPartitionWord = kGameIdWord + kGameIdBytes / 4;
static_assert(kPartitionWord + 2 * kPartitionCount <= kRecordWords);

// A line under construction, cut at its buffer's end.
struct Line {
  char* text;
  u32 bytes;
  u32 length;

  void add(const char* part) {
    for (u32 i = 0; part[i] != '\0'; ++i) put(part[i]);
  }
  void put(char c) {
    if (bytes == 0) return;
    if (length + 1 < bytes) text[length++] = c;
    text[length] = '\0';
  }
  void decimal(u32 value) {
    char digits[10];
    u32 n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) put(digits[--n]);
  }
  void hex(u32 value) {
    for (int shift = 28; shift >= 0; shift -= 4) put("0123456789ABCDEF"[(value >> shift) & 0xf]);
  }
};

inline Line startLine(char* text, u32 bytes) {
  if (bytes > 0) text[0] = '\0';
  return Line{text, bytes, 0};
}

inline bool sameGame(const char* a, const char* b) {
  for (u32 i = 0; i < kGameIdBytes; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

// The console's own name for a model: model 0 is the "1g" (PSP-1000).
inline void addModel(Line& line, s32 model) {
  line.decimal(static_cast<u32>(model) + 1);
  line.put('g');
}

inline void addPartition(Line& line, SceUID id, const PartitionExtent& extent) {
  line.add("p.");
  line.decimal(static_cast<u32>(id));
  line.put(' ');
  line.decimal(extent.size / 1024);
  line.add("K at ");
  line.hex(extent.start);
}

inline void writeRecord(u32* words, const OriginFacts& facts) {
  for (u32 i = 0; i < kRecordWords; ++i) words[i] = 0;
  words[0] = kMarker;
  words[1] = kVersion;
  words[kModelWord] = static_cast<u32>(facts.model);
  words[kSystemVersionWord] = static_cast<u32>(facts.systemVersion);
  for (u32 i = 0; i < kGameIdBytes; ++i) {
    const u8 byte = i + 1 < kGameIdBytes ? static_cast<u8>(facts.gameId[i]) : 0;
    words[kGameIdWord + i / 4] |= static_cast<u32>(byte) << (8 * (i % 4));
  }
  for (u32 p = 0; p < kPartitionCount; ++p) {
    words[kPartitionWord + 2 * p] = facts.partitions[p].start;
    words[kPartitionWord + 2 * p + 1] = facts.partitions[p].size;
  }
}

inline bool readRecord(const u32* words, OriginFacts* facts) {
  // A later record version keeps these words where they are and adds after them.
  if (words[0] != kMarker || words[1] < kVersion) return false;
  facts->model = static_cast<s32>(words[kModelWord]);
  facts->systemVersion = static_cast<s32>(words[kSystemVersionWord]);
  for (u32 i = 0; i < kGameIdBytes; ++i) {
    facts->gameId[i] = static_cast<char>((words[kGameIdWord + i / 4] >> (8 * (i % 4))) & 0xff);
  }
  facts->gameId[kGameIdBytes - 1] = '\0';
  for (u32 p = 0; p < kPartitionCount; ++p) {
    facts->partitions[p] = {words[kPartitionWord + 2 * p], words[kPartitionWord + 2 * p + 1]};
  }
  return true;
}

inline Difference firstDifference(const OriginFacts& recorded, const OriginFacts& running) {
  if (recorded.systemVersion != running.systemVersion) return Difference::kSystemVersion;
  if (recorded.model != running.model) return Difference::kModel;
  if (!sameGame(recorded.gameId, running.gameId)) return Difference::kGame;
  for (u32 p = 0; p < kPartitionCount; ++p) {
    if (recorded.partitions[p].start != running.partitions[p].start ||
        recorded.partitions[p].size != running.partitions[p].size) {
      return static_cast<Difference>(static_cast<u32>(Difference::kPartition2) + p);
    }
  }
  return Difference::kNone;
}

inline void formatSystemVersion(s32 version, char* out) {
  Line line = startLine(out, 8);
  const u32 v = static_cast<u32>(version);
  line.decimal((v >> 24) & 0xff);
  line.put('.');
  line.decimal((v >> 16) & 0xff);
  line.decimal((v >> 8) & 0xff);
}

inline void describeDifference(Difference difference, const OriginFacts& recorded, const OriginFacts& running,
                        char* made, char* here, u32 bytes) {
  Line m = startLine(made, bytes);
  Line h = startLine(here, bytes);
  switch (difference) {
    case Difference::kNone:
      return;
    case Difference::kSystemVersion: {
      char version[8];
      formatSystemVersion(recorded.systemVersion, version);
      m.add("made on ");
      m.add(version);
      formatSystemVersion(running.systemVersion, version);
      h.add("this console runs ");
      h.add(version);
      return;
    }
    case Difference::kModel:
      m.add("made on a ");
      addModel(m, recorded.model);
      m.add(" console");
      h.add("this console is a ");
      addModel(h, running.model);
      return;
    case Difference::kGame:
      m.add("made in ");
      m.add(recorded.gameId);
      h.add("this game is ");
      h.add(running.gameId);
      return;
    default: {
      const u32 p = static_cast<u32>(difference) - static_cast<u32>(Difference::kPartition2);
      m.add("made: ");
      addPartition(m, kRecordedPartitions[p], recorded.partitions[p]);
      h.add("here: ");
      addPartition(h, kRecordedPartitions[p], running.partitions[p]);
      return;
    }
  }
}

}  // namespace ambervale::origin
