// Carrying out an exchange of two slots with its journal, and finishing one
// that was cut short. Compiled into both modules: the menu exchanges slots,
// and both finish an exchange they find (the menu before it lists a set, the
// engine when it starts).
#pragma once
#include "stick/exchange_journal.h"
#include "stick/exchange_plan.h"
#include "stick/slot_files.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/types.h"

namespace ambervale::exchange {

inline bool writeJournal(const char* folder, const Journal& journal) {
  constexpr s32 kCreateTruncateWrite = platform::kIoWriteOnly | platform::kIoCreate | platform::kIoTruncate;
  constexpr SceMode kFileMode = 0x1ff;
  char text[kJournalBytes];
  char path[kExchangePathBytes];
  const u32 length = formatJournal(journal, text);
  if (length == 0 || !journalPath(folder, path)) return false;
  const SceUID fd = sceIoOpen(path, kCreateTruncateWrite, kFileMode);
  if (fd < 0) return false;
  const s32 written = sceIoWrite(fd, text, length);
  const s32 closed = sceIoClose(fd);
  if (written == static_cast<s32>(length) && closed >= 0) return true;
  sceIoRemove(path);
  return false;
}

inline bool removeJournal(const char* folder) {
  char path[kExchangePathBytes];
  return journalPath(folder, path) && sceIoRemove(path) >= 0;
}

enum class JournalRead { kNone, kWhole, kPartial, kUnreadable, kStray };

// kPartial: a journal cut before its write ended, so no file has moved yet.
// kUnreadable: one that is there but could not be read now (or whose absence
// could not be made sure of). kStray: something under the journal's name that
// no exchange wrote (a folder, or a file longer than any journal).
inline JournalRead readJournal(const char* folder, Journal& journal) {
  char path[kExchangePathBytes];
  if (!journalPath(folder, path)) return JournalRead::kNone;
  platform::IoStat stat;
  const s32 looked = sceIoGetstat(path, &stat);
  if (looked == slotfiles::kNoSuchFile) {
    // Taken for "no exchange", a wrong answer would leave one half done.
    return slotfiles::findPath(path) == slotfiles::Found::kAbsent ? JournalRead::kNone : JournalRead::kUnreadable;
  }
  if (looked < 0) return JournalRead::kUnreadable;
  if ((stat.mode & kStatModeFolder) != 0 || stat.size > static_cast<SceOff>(kJournalBytes)) return JournalRead::kStray;
  const SceUID fd = sceIoOpen(path, platform::kIoReadOnly, 0);
  if (fd < 0) return JournalRead::kUnreadable;
  char text[kJournalBytes];
  const s32 got = sceIoRead(fd, text, sizeof text);
  sceIoClose(fd);
  if (got < 0) return JournalRead::kUnreadable;
  return parseJournal(text, static_cast<u32>(got), journal) ? JournalRead::kWhole : JournalRead::kPartial;
}

// Moves `name` (a file or folder in `folder`) into the leftover folder.
inline bool moveAside(const char* folder, const char* name) {
  char path[kExchangePathBytes];
  return joinExchangePath(folder, name, "", path) && slotfiles::moveAsidePath(path);
}

// Files under the spare names with no journal to account for them are moved
// aside. True when neither name is taken now.
inline bool moveStraysAside(const char* folder) {
  const char* const spares[] = {kSpareStateName, kSparePictureName};
  for (const char* name : spares) {
    char path[kExchangePathBytes];
    if (!joinExchangePath(folder, name, "", path)) return false;
    switch (slotfiles::findPathSurely(path)) {
      case slotfiles::Found::kAbsent: break;
      case slotfiles::Found::kUnknown: return false;
      case slotfiles::Found::kPresent:
        if (!moveAside(folder, name)) return false;
        break;
    }
  }
  return true;
}

// Exchanges the two slots' files (the journal says which exist). True when
// they changed places; false when they did not, every move undone, or, if
// even an undo failed, with the journal left for the next recovery.
inline bool performExchange(const char* folder, const Journal& journal) {
  const Plan plan = planExchange(journal.presence);
  if (plan.count == 0) return false;  // two empty slots: nothing to journal
  // A spare name that is taken (a leftover without a journal) would stop the
  // exchange halfway: it is not begun.
  for (u32 i = 0; i < plan.count; ++i) {
    const Place to = plan.moves[i].to;
    if ((to == Place::kSpareState || to == Place::kSparePicture) &&
        findPlace(folder, journal, to) != slotfiles::Found::kAbsent) {
      return false;
    }
  }
  if (!writeJournal(folder, journal)) return false;
  u32 done = 0;
  while (done < plan.count && makeMove(folder, journal, plan.moves[done].from, plan.moves[done].to)) ++done;
  if (done == plan.count) {
    removeJournal(folder);
    return true;
  }
  // The move that failed may have been made after all (its answer, or the
  // look after it, misled): the names present say which point this is.
  u32 present = 0;
  if (!placesPresent(folder, journal, kPlaceCount, present)) return false;
  if (occupancyAfter(journal.presence, plan, done + 1) == present) {
    ++done;
  } else if (occupancyAfter(journal.presence, plan, done) != present) {
    return false;  // names of no point: the journal stays for the recovery
  }
  if (done == plan.count) {
    removeJournal(folder);
    return true;
  }
  while (done > 0 && makeMove(folder, journal, plan.moves[done - 1].to, plan.moves[done - 1].from)) --done;
  if (done > 0) return false;
  removeJournal(folder);
  return false;
}

// Finishes an exchange cut short: the moves not yet made are made, and the
// journal goes. Names that fit no point of the exchange (changed from
// outside) get the least harm: a file left under a spare name goes back to
// a slot that lacks one. True when nothing is left to do.
inline bool recoverExchange(const char* folder) {
  Journal journal = {};
  switch (readJournal(folder, journal)) {
    case JournalRead::kNone: return moveStraysAside(folder);
    case JournalRead::kUnreadable: return false;
    case JournalRead::kPartial: return removeJournal(folder) && moveStraysAside(folder);
    case JournalRead::kStray: return moveAside(folder, kJournalName) && moveStraysAside(folder);
    case JournalRead::kWhole: break;
  }
  const Plan plan = planExchange(journal.presence);
  u32 present = 0;
  if (!placesPresent(folder, journal, kPlaceCount, present)) return false;
  const s32 done = movesDone(journal.presence, present);
  if (done >= 0) {
    for (u32 i = static_cast<u32>(done); i < plan.count; ++i) {
      if (!makeMove(folder, journal, plan.moves[i].from, plan.moves[i].to)) return false;
    }
  } else {
    const Place kinds[2][3] = {{Place::kSpareState, Place::kAState, Place::kBState},
                               {Place::kSparePicture, Place::kAPicture, Place::kBPicture}};
    auto has = [&](Place place) { return (present & bitOf(place)) != 0; };
    for (const auto& kind : kinds) {
      if (!has(kind[0])) continue;
      const Place home = has(kind[1]) ? kind[2] : kind[1];
      if (!has(home) && !makeMove(folder, journal, kind[0], home)) return false;
    }
  }
  // A spare that found no home is now a stray like any other.
  return removeJournal(folder) && moveStraysAside(folder);
}

}  // namespace ambervale::exchange
