// Arbitrary bytes as an exchange journal and as a folder entry's name, the two
// things a recovery reads from the stick. Oracles: a journal is taken only
// when writing it back gives exactly the bytes read, with two different
// valid slot names; the plan of any presence it names stays within its
// moves, and whatever names are present, the point found is one of the plan's;
// an entry's slot name is a valid slot name, a prefix of the entry, and never
// longer than its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stick/exchange_journal.h"
#include "stick/exchange_plan.h"
#include "stick/folder_recovery.h"

namespace {

namespace exchange = ambervale::exchange;

void check(bool holds) {
  if (!holds) std::abort();
}

void checkJournal(const char* text, u32 length) {
  exchange::Journal journal;
  std::memset(&journal, 0x5A, sizeof journal);
  if (!exchange::parseJournal(text, length, journal)) return;
  check(exchange::isSlotName(journal.slotA) && exchange::isSlotName(journal.slotB));
  check(std::strcmp(journal.slotA, journal.slotB) != 0);
  check(journal.presence < exchange::kAllPresences);
  char written[exchange::kJournalBytes];
  const u32 writtenLength = exchange::formatJournal(journal, written);
  check(writtenLength == length && std::memcmp(written, text, length) == 0);

  const exchange::Plan plan = exchange::planExchange(journal.presence);
  check(plan.count <= exchange::kMaxMoves);
  // The names present now: any of the 64 sets a stick may show.
  const u32 present = length > 0 ? static_cast<u8>(text[0]) & 0x3f : 0;
  const s32 done = exchange::movesDone(journal.presence, present);
  check(done >= -1 && done <= static_cast<s32>(plan.count));
  if (done >= 0) check(exchange::occupancyAfter(journal.presence, plan, static_cast<u32>(done)) == present ||
                       (static_cast<u32>(done) == plan.count && exchange::occupancyAfter(journal.presence, plan, 0) == present));
}

void checkEntryName(const char* data, size_t size) {
  char entry[256];
  const size_t length = size < sizeof entry - 1 ? size : sizeof entry - 1;
  std::memcpy(entry, data, length);
  entry[length] = 0;
  char name[exchange::kSlotNameBytes + 8];
  std::memset(name, 0x5A, sizeof name);
  // A prefix from the entry's own first bytes, as the menu gives its set's.
  char prefix[4] = {0, 0, 0, 0};
  if (length > 0 && (entry[0] & 1)) prefix[0] = entry[1 % (length + 1)];
  if (!ambervale::slotfiles::slotNameOfLeftover(entry, prefix, name)) return;
  check(exchange::isSlotName(name));
  const size_t nameLength = std::strlen(name);
  check(nameLength < exchange::kSlotNameBytes && std::memcmp(name, entry, nameLength) == 0);
  check(entry[nameLength] == '.');
  for (size_t i = exchange::kSlotNameBytes; i < sizeof name; ++i) check(name[i] == 0x5A);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  checkJournal(text, static_cast<u32>(size > 0xffff ? 0xffff : size));
  checkEntryName(text, size);
  return 0;
}
