// The journal of an exchange of two slots, "statestmp_0.txt" in the state
// folder: written whole before the first rename and removed after the last,
// it names the two slots and which of their files existed, so that an
// exchange cut short is finished from the names present (stick/exchange_plan.h).
// One line: "<slot A> <slot B> <four 0/1 digits>\n", a slot named by its
// state file's name without ".bin" ("ABCD12345_u"), the digits for A's state,
// A's picture, B's state, B's picture. Compiled into both modules.
#pragma once
#include "stick/exchange_plan.h"
#include "stick/slot_files.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/types.h"

namespace ambervale::exchange {

inline constexpr char kJournalName[] = "statestmp_0.txt";
inline constexpr char kSpareStateName[] = "statestmp_0.bin";
inline constexpr char kSparePictureName[] = "statestmp_0.bmp";
// The spare names without their extension: no slot is named so.
inline constexpr char kSpareStem[] = "statestmp_0";
// sceIoGetstat's mode bit of a folder.
inline constexpr SceMode kStatModeFolder = 0x1000;
// A slot's name: "globalstate_u" is the longest either module makes.
inline constexpr u32 kSlotNameBytes = 16;
inline constexpr u32 kJournalBytes = 2 * kSlotNameBytes + 8;
inline constexpr u32 kPresenceDigits = 4;
// Long enough for every path either module builds.
inline constexpr u32 kExchangePathBytes = 256;

struct Journal {
  char slotA[kSlotNameBytes];
  char slotB[kSlotNameBytes];
  Presence presence;
};

// A character that may stand in a slot's name: printable, and nothing a FAT
// name refuses or a path gives meaning to.
constexpr bool isSlotNameCharacter(char c) {
  if (c <= ' ' || c > '~') return false;
  constexpr char kRefused[] = "/\\:*?\"<>|";
  for (const char refused : kRefused) {
    if (refused != 0 && c == refused) return false;
  }
  return true;
}

constexpr bool isSlotName(const char* name) {
  u32 length = 0;
  for (; name[length] != 0; ++length) {
    if (length + 1 >= kSlotNameBytes || !isSlotNameCharacter(name[length])) return false;
  }
  return length > 0 && name[0] != '.';
}

// The journal's text into `out` (kJournalBytes); its length, or 0 when a
// slot name is not one.
inline u32 formatJournal(const Journal& journal, char* out) {
  if (!isSlotName(journal.slotA) || !isSlotName(journal.slotB)) return 0;
  u32 length = 0;
  for (const char* c = journal.slotA; *c != 0; ++c) out[length++] = *c;
  out[length++] = ' ';
  for (const char* c = journal.slotB; *c != 0; ++c) out[length++] = *c;
  out[length++] = ' ';
  for (u32 bit = 0; bit < kPresenceDigits; ++bit) out[length++] = (journal.presence >> bit) & 1 ? '1' : '0';
  out[length++] = '\n';
  return length;
}

// Reads a journal's text of `length` bytes; false for anything but exactly
// the line formatJournal writes, with two slot names that differ in more
// than letter case, neither of them the spare names' stem.
inline bool parseJournal(const char* text, u32 length, Journal& journal) {
  u32 at = 0;
  char* const names[] = {journal.slotA, journal.slotB};
  for (char* name : names) {
    u32 n = 0;
    while (at < length && text[at] != ' ') {
      // Every byte must stand in a name: a zero would end it early.
      if (n + 1 >= kSlotNameBytes || !isSlotNameCharacter(text[at])) return false;
      name[n++] = text[at++];
    }
    name[n] = 0;
    if (at >= length || !isSlotName(name)) return false;
    ++at;  // the space
  }
  if (length != at + kPresenceDigits + 1 || text[length - 1] != '\n') return false;
  journal.presence = 0;
  for (u32 bit = 0; bit < kPresenceDigits; ++bit) {
    const char digit = text[at + bit];
    if (digit != '0' && digit != '1') return false;
    if (digit == '1') journal.presence |= 1u << bit;
  }
  // Different on FAT, which takes names without regard to letter case; and
  // neither is the spare names' stem, whose files are the exchange's own.
  auto folded = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (const char* name : names) {
    bool spare = true;
    for (u32 i = 0; spare && i < sizeof kSpareStem; ++i) spare = folded(name[i]) == folded(kSpareStem[i]);
    if (spare) return false;
  }
  for (u32 i = 0; i < kSlotNameBytes; ++i) {
    if (folded(journal.slotA[i]) != folded(journal.slotB[i])) return true;
    if (journal.slotA[i] == 0) return false;
  }
  return false;
}

// "<folder>/<name><suffix>" into `out` (kExchangePathBytes); false when it
// does not fit.
inline bool joinExchangePath(const char* folder, const char* name, const char* suffix, char* out) {
  u32 length = 0;
  const char* const parts[] = {folder, "/", name, suffix};
  for (const char* part : parts) {
    for (const char* c = part; *c != 0; ++c) {
      if (length + 1 >= kExchangePathBytes) return false;
      out[length++] = *c;
    }
  }
  out[length] = 0;
  return true;
}

// The path of a place of the journal's exchange.
inline bool placePath(const char* folder, const Journal& journal, Place place, char* out) {
  switch (place) {
    case Place::kAState: return joinExchangePath(folder, journal.slotA, ".bin", out);
    case Place::kAPicture: return joinExchangePath(folder, journal.slotA, ".bmp", out);
    case Place::kBState: return joinExchangePath(folder, journal.slotB, ".bin", out);
    case Place::kBPicture: return joinExchangePath(folder, journal.slotB, ".bmp", out);
    case Place::kSpareState: return joinExchangePath(folder, kSpareStateName, "", out);
    case Place::kSparePicture: return joinExchangePath(folder, kSparePictureName, "", out);
  }
  return false;
}

// Every look of an exchange decides a move: each is taken twice.
inline slotfiles::Found findPlace(const char* folder, const Journal& journal, Place place) {
  char path[kExchangePathBytes];
  if (!placePath(folder, journal, place, path)) return slotfiles::Found::kUnknown;
  return slotfiles::findPathSurely(path);
}

// The names of the exchange present now, a bit per place, over the first
// `count` places; false when a look failed (the answer would mislead).
inline bool placesPresent(const char* folder, const Journal& journal, u32 count, u32& present) {
  present = 0;
  for (u32 place = 0; place < count; ++place) {
    const slotfiles::Found found = findPlace(folder, journal, static_cast<Place>(place));
    if (found == slotfiles::Found::kUnknown) return false;
    if (found == slotfiles::Found::kPresent) present |= 1u << place;
  }
  return true;
}

// A move is made once its source name is free: a rename that answered
// "done" without doing it would otherwise count as a move.
inline bool makeMove(const char* folder, const Journal& journal, Place from, Place to) {
  char source[kExchangePathBytes];
  char target[kExchangePathBytes];
  return placePath(folder, journal, from, source) && placePath(folder, journal, to, target) &&
         sceIoRename(source, target) >= 0 && slotfiles::findPath(source) == slotfiles::Found::kAbsent;
}

inline bool journalPath(const char* folder, char* out) { return joinExchangePath(folder, kJournalName, "", out); }

}  // namespace ambervale::exchange
