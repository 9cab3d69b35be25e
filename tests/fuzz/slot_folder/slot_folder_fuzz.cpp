// The state folder as a whole: a random set of names (the slots' own, their
// passing names, the exchange's spares and journal, other games', strays in
// LEFTOVER), sizes and journal contents, and at most one call of the stick
// failing or answering wrongly. Then what the modules do with it, with their
// own code: the engine's recovery at start, the menu's before a listing, a
// save of a slot (the menu's picture, then the engine's steps), an exchange
// of two slots, and, the fault gone, a recovery as after a reboot.
//
// Oracles: nothing crashes; no state is lost (every state file that is no
// slot's passing name, nor the saved slot's own, is still on the stick,
// under a slot's name, another file's or in LEFTOVER), and after the last
// recovery every slot is whole (no passing name is left); with no fault the
// save is written with its picture, and the exchange exchanges; an exchange
// that met the fault leaves both slots or exchanges both.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stick/exchange_journal.h"
#include "stick/folder_recovery.h"
#include "stick/slot_changes.h"
#include "stick/slot_files.h"
#include "stick/slot_generations.h"
#include "stick/slot_save.h"
#include "stick/state_outcome.h"
#include "tests/fuzz/slot_folder/flat_stick.h"

namespace {

namespace slotfiles = ambervale::slotfiles;
namespace exchange = ambervale::exchange;

constexpr char kFolder[] = "ms0:/S";
constexpr char kLeftover[] = "ms0:/S/LEFTOVER";
constexpr char kSet[] = "ABCD12345_";
// Names a stick shows: this game's slots (one in another letter case), the
// global set, another game's, the exchange's spares, the slots' previous
// generations and the moment before a load.
constexpr const char* kStems[] = {"ABCD12345_u",   "ABCD12345_d", "ABCD12345_l", "abcd12345_U",
                                  "globalstate_u", "OTHER0001_u", "statestmp_0", "ABCD12345_1",
                                  "ABCD12345_2",   "ABCD12345_3", "ABCD12345_0", "globalstate_d"};
constexpr u32 kStemCount = sizeof kStems / sizeof kStems[0];
constexpr const char* kExtensions[] = {"bin", "bmp", "new", "old", "bmn", "bmo", "txt", "BIN"};
constexpr char kSlotLetters[] = {'u', 'd', 'l'};
// What contentAt says of a name with no file: longer than any file the stick
// holds, so no content can pass for it.
const std::string kMissing(flatstick::kMaxData + 1, '-');

// Bytes no terminal shows (and the terminator) as '?', for the report.
std::string printable(std::string text) {
  for (char& c : text) c = (c >= ' ' && c <= '~') ? c : '?';
  return text;
}

// What the run began with, for the report of a failure.
std::string layout;

// Stops the run with what failed, what the stick held and what it holds.
void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "slot folder: %s; the stick held:\n%sand holds:\n", what, layout.c_str());
  const flatstick::Entry* all = flatstick::entries();
  for (u32 i = 0; i < flatstick::kMaxEntries; ++i) {
    if (!all[i].used) continue;
    const std::string data(reinterpret_cast<const char*>(all[i].data), all[i].size);
    std::fprintf(stderr, "  %s%s %s\n", printable(all[i].path).c_str(), all[i].folder ? "/" : "",
                 printable(data).c_str());
  }
  std::abort();
}

std::string upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// A name's stem and extension (letter case folded), "" when it has none.
void split(const std::string& name, std::string& stem, std::string& extension) {
  const usize dot = name.rfind('.');
  stem = upper(dot == std::string::npos ? name : name.substr(0, dot));
  extension = upper(dot == std::string::npos ? "" : name.substr(dot + 1));
}

bool isPassing(const std::string& extension) {
  return extension == "NEW" || extension == "OLD" || extension == "BMN" || extension == "BMO" ||
         extension == "BMV";
}

// A passing name of a slot (the recovery's to finish), by a top-level path.
bool isSlotPassingName(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  std::string stem;
  std::string extension;
  split(name, stem, extension);
  return isPassing(extension) && stem != "STATESTMP_0" && name.size() > 4 &&
         exchange::isSlotName(name.substr(0, name.size() - 4).c_str());
}

std::string contentAt(const std::string& path) {
  const flatstick::Entry* e = flatstick::find(path.c_str());
  if (e == nullptr || e->folder) return kMissing;
  return std::string(reinterpret_cast<const char*>(e->data), e->size);
}

std::string slotPath(char letter, const char* extension) {
  return std::string(kFolder) + "/" + kSet + letter + "." + extension;
}

struct Slot {
  std::string state;
  std::string picture;
  bool operator==(const Slot&) const = default;
};

// As the menu shows it: no picture without a state.
Slot shown(char letter) {
  Slot s{contentAt(slotPath(letter, "bin")), contentAt(slotPath(letter, "bmp"))};
  if (s.state == kMissing) s.picture = kMissing;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  flatstick::reset(kFolder);
  layout.clear();

  // ---- The stick as the player left it ----
  std::vector<std::string> protectedTokens;
  std::vector<std::string> journalSlots;
  const u32 files = input.ConsumeIntegralInRange<u32>(0, 20);
  u32 tokens = 0;
  struct Made {
    std::string stem, extension, token;
    bool leftover;
  };
  std::vector<Made> made;
  for (u32 f = 0; f < files && input.remaining_bytes() > 0; ++f) {
    const u8 how = input.ConsumeIntegral<u8>();
    // Bits 0-3 the stem (past the list a random one), 4-6 the extension, 7 a
    // file in LEFTOVER (or a folder under the journal's name).
    std::string stem =
        (how & 0xf) < kStemCount ? kStems[how & 0xf] : input.ConsumeRandomLengthString(12);
    // A name holds neither the terminator nor a folder separator.
    for (char& c : stem) c = (c == 0 || c == '/') ? '_' : c;
    const std::string extension = kExtensions[(how >> 4) & 0x7];
    const bool special = (how & 0x80) != 0;
    const bool leftover = special && (input.ConsumeIntegral<u8>() & 1);
    if (leftover) flatstick::addFolder(kLeftover);
    const std::string path =
        std::string(leftover ? kLeftover : kFolder) + "/" + stem + "." + extension;
    const u8 kind = input.ConsumeIntegralInRange<u8>(0, 5);
    std::string content;
    switch (kind) {
      case 0:
      case 1:
        content = "S" + std::to_string(++tokens) + "#";
        break;  // a state
      case 2:
        content = "P" + std::to_string(++tokens) + "#";
        break;  // a picture
      case 3:
        break;  // empty
      case 4: {
        // A journal of two of the slots and any presence.
        exchange::Journal journal = {};
        std::strcpy(journal.slotA, kStems[input.ConsumeIntegralInRange<u32>(0, kStemCount - 1)]);
        std::strcpy(journal.slotB, kStems[input.ConsumeIntegralInRange<u32>(0, kStemCount - 1)]);
        journal.presence = input.ConsumeIntegralInRange<u32>(0, 15);
        char text[exchange::kJournalBytes];
        const u32 length = exchange::formatJournal(journal, text);
        content.assign(text, length);
        if (length > 0) {
          journalSlots.push_back(upper(journal.slotA));
          journalSlots.push_back(upper(journal.slotB));
        }
        break;
      }
      default:
        content = input.ConsumeRandomLengthString(40);
        break;
    }
    if (stem == "statestmp_0" && extension == "txt" && kind == 5 && special && !leftover) {
      if (flatstick::addFolder(path.c_str()))
        layout += "  " + path + "/\n";  // a folder under the journal's name
      continue;
    }
    if (!flatstick::addFile(path.c_str(), reinterpret_cast<const u8*>(content.data()),
                            static_cast<u32>(content.size()))) {
      continue;
    }
    layout += "  " + printable(path) + " " + printable(content) + "\n";
    std::string foldedStem;
    std::string foldedExtension;
    split(stem + "." + extension, foldedStem, foldedExtension);
    made.push_back(
        {foldedStem, foldedExtension, content[0] == 'S' && kind <= 1 ? content : "", leftover});
  }

  const char saved = kSlotLetters[input.ConsumeIntegralInRange<u32>(0, 2)];
  const u32 first = input.ConsumeIntegralInRange<u32>(0, 2);
  const char swapA = kSlotLetters[first];
  const char swapB = kSlotLetters[(first + 1 + input.ConsumeIntegralInRange<u32>(0, 1)) % 3];
  const auto wrong = static_cast<flatstick::Wrong>(
      input.ConsumeIntegralInRange<u32>(0, flatstick::kWrongKinds - 1));
  const u32 faultCall = input.ConsumeIntegralInRange<u32>(0, 400);
  flatstick::arm(wrong, faultCall);
  layout += "  save " + std::string(1, saved) + ", exchange " + swapA + swapB + ", wrong answer " +
            std::to_string(static_cast<u32>(wrong)) + " at call " + std::to_string(faultCall) +
            "\n";

  // Which states must survive: every one not under a passing name, nor the
  // saved slot's (the save replaces it); an .old is the slot's only state
  // when its slot has no .bin, or .new beside it too, and no journal names it
  // (an exchange may bring a .bin in).
  // The save also replaces the saved slot's previous generation.
  const std::string savedStem = upper(std::string(kSet) + saved);
  const std::string savedGeneration =
      upper(std::string(kSet) + ambervale::slotfiles::previousGenerationLetter(saved));
  // A save that a recovery finishes replaces its slot's previous generation.
  std::vector<std::string> replacedGenerations{savedGeneration};
  for (const Made& m : made) {
    if (m.extension != "OLD" || m.leftover || m.stem.size() < 2 || m.stem[m.stem.size() - 2] != '_')
      continue;
    const char digit = ambervale::slotfiles::previousGenerationLetter(m.stem.back());
    if (digit != 0) replacedGenerations.push_back(m.stem.substr(0, m.stem.size() - 1) + digit);
  }
  // An exchange cut short may have been moving a state into one of them.
  for (usize j = 0; j + 1 < journalSlots.size(); j += 2) {
    for (usize k = 0; k < 2; ++k) {
      bool replaced = false;
      for (const std::string& g : replacedGenerations)
        replaced = replaced || g == journalSlots[j + k];
      if (!replaced) continue;
      replacedGenerations.push_back(journalSlots[j + 1 - k]);
      replacedGenerations.push_back("STATESTMP_0");
    }
  }
  for (const Made& m : made) {
    if (m.token.empty()) continue;
    bool replacedGeneration = false;
    for (const std::string& g : replacedGenerations)
      replacedGeneration = replacedGeneration || g == m.stem;
    if (replacedGeneration) continue;
    if (m.leftover) {
      protectedTokens.push_back(m.token);
      continue;
    }
    if (m.stem == savedStem || m.extension == "NEW" || m.extension == "BMP" ||
        m.extension == "BMN" || m.extension == "BMO") {
      continue;
    }
    if (m.stem == "STATESTMP_0" && m.extension == "TXT") continue;  // the journal's name
    if (m.extension == "OLD") {
      bool hasState = false;
      bool hasNew = false;
      for (const Made& other : made) {
        if (other.leftover || other.stem != m.stem) continue;
        hasState = hasState || other.extension == "BIN";
        hasNew = hasNew || other.extension == "NEW";
      }
      bool journaled = false;
      for (const std::string& s : journalSlots) journaled = journaled || s == m.stem;
      if ((hasState && !hasNew) || journaled) continue;
    }
    protectedTokens.push_back(m.token);
  }

  // SLOT_FOLDER_SHOW=1 prints each run's stick, to see what a seed holds.
  static const bool show = std::getenv("SLOT_FOLDER_SHOW") != nullptr;
  if (show) std::fputs(layout.c_str(), stderr);

  // ---- What the modules do ----
  slotfiles::recoverStateFolder(kFolder, "");    // the engine, when it starts
  slotfiles::recoverStateFolder(kFolder, kSet);  // the menu, before it lists its set

  // A save: the menu's picture, then the engine's steps.
  const std::string statePath = slotPath(saved, "bin");
  slotfiles::recoverSlotAndExchange(statePath.c_str(), false);
  // Whatever the recoveries brought into the saved slot or its previous
  // generation, the save replaces.
  const std::string replaced = contentAt(statePath);
  const std::string generation =
      contentAt(std::string(kFolder) + "/" + kSet +
                ambervale::slotfiles::previousGenerationLetter(saved) + ".bin");
  for (std::string& token : protectedTokens) {
    if (token == replaced || token == generation) token.clear();
  }
  const std::string picture = "P" + std::to_string(++tokens) + "#";
  const std::string image = "S" + std::to_string(++tokens) + "#";
  {
    const std::string bmn = slotPath(saved, "bmn");
    const SceUID fd = sceIoOpen(
        bmn.c_str(), platform::kIoWriteOnly | platform::kIoCreate | platform::kIoTruncate, 0777);
    if (fd > 0) {
      sceIoWrite(fd, picture.data(), static_cast<SceSize>(picture.size()));
      sceIoClose(fd);
    }
  }
  const s32 outcome =
      slotfiles::saveSlotState(statePath.c_str(), image.data(), static_cast<u32>(image.size()));
  const bool faultBeforeSwap = flatstick::fired();
  if (!faultBeforeSwap) {
    check(outcome == ambervale::kOutcomeDone, "with no fault the slot saves");
    check(contentAt(statePath) == image, "the saved slot holds the new state");
    check(contentAt(slotPath(saved, "bmp")) == picture, "with its own picture");
  } else if (outcome == ambervale::kOutcomeDone) {
    check(contentAt(statePath) == image, "a save reported written holds the new state");
  }
  if (outcome == ambervale::kOutcomeDone) protectedTokens.push_back(image);

  // An exchange of two slots.
  const Slot beforeA = shown(swapA);
  const Slot beforeB = shown(swapB);
  const bool anything = beforeA.state != kMissing || beforeB.state != kMissing ||
                        contentAt(slotPath(swapA, "bmp")) != kMissing ||
                        contentAt(slotPath(swapB, "bmp")) != kMissing;
  const std::string nameA = std::string(kSet) + swapA;
  const std::string nameB = std::string(kSet) + swapB;
  const bool exchanged = slotfiles::exchangeSlotFiles(kFolder, nameA.c_str(), nameB.c_str());
  const bool faultInSwap = flatstick::fired() && !faultBeforeSwap;
  if (!flatstick::fired()) {
    check(exchanged == anything, "with no fault the exchange is made");
    check(shown(swapA) == beforeB && shown(swapB) == beforeA, "the exchange exchanges both slots");
  }

  // The power comes back: a recovery with no fault.
  flatstick::disarm();
  slotfiles::recoverStateFolder(kFolder, "");
  if (faultInSwap) {
    const bool kept = shown(swapA) == beforeA && shown(swapB) == beforeB;
    const bool both = shown(swapA) == beforeB && shown(swapB) == beforeA;
    check(kept || both, "an exchange that met the fault leaves both slots or exchanges both");
  }

  // ---- Nothing lost, every slot whole ----
  const flatstick::Entry* all = flatstick::entries();
  for (const std::string& token : protectedTokens) {
    if (token.empty()) continue;
    bool found = false;
    for (u32 i = 0; i < flatstick::kMaxEntries && !found; ++i) {
      if (!all[i].used || all[i].folder) continue;
      const std::string path = all[i].path;
      const std::string content(reinterpret_cast<const char*>(all[i].data), all[i].size);
      if (content != token) continue;
      const bool inLeftover = path.compare(0, sizeof kLeftover - 1, kLeftover) == 0;
      // Reachable: not under a passing name of a slot.
      found = inLeftover || !isSlotPassingName(path);
    }
    if (!found) layout += "  lost: " + token + "\n";
    check(found, "a state was lost or left unreachable");
  }
  for (u32 i = 0; i < flatstick::kMaxEntries; ++i) {
    if (!all[i].used) continue;
    const std::string path = all[i].path;
    if (path.compare(0, sizeof kLeftover - 1, kLeftover) == 0 || path == kFolder) continue;
    std::string stem;
    std::string extension;
    split(path.substr(path.rfind('/') + 1), stem, extension);
    check(!isSlotPassingName(path), "a passing name is left after a recovery with no fault");
    if (stem == "STATESTMP_0" && (extension == "BIN" || extension == "BMP" || extension == "TXT")) {
      check(false, "an exchange's name is left after a recovery with no fault");
    }
  }
  return 0;
}
