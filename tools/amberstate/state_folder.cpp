/*
 * Sorts one directory listing into sets of save slots by taking each file name apart; no file is
 * opened. A name is split at its last underscore into a set and a letter, which isSetName and
 * slotOf judge. Accepted paths gather in maps keyed by set and slot number, which are flattened
 * into the result in key order, and names that do not fit are listed apart.
 */
#include "tools/amberstate/state_folder.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>

#include "stick/game_id_rule.h"

namespace amberstate {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The slot number and whether it is the previous generation (or the moment
// before a load, number 0) a name's letter stands for; false for none.
bool slotOf(char letter, int& number, bool& previous) {
  // Letters are tried before digits: 'D' gives slot 2, current, while '3' gives slot 3, previous.
  // The outputs stay untouched on false.
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (int i = 0; i < kSlotsPerSet; ++i) {
    if (kSlotLetters[i] == c) {
      number = i + 1;
      previous = false;
      return true;
    }
  }
  if (c >= '0' && c <= '9') {
    number = c - '0';
    previous = true;
    return true;
  }
  return false;
}

}  // namespace

bool isSetName(const std::string& name) {
  if (lower(name) == kGlobalSet) return true;
  if (name.empty() || name.size() >= ambervale::game_id::kGameIdBytes) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
  }) && name != "." && name != "..";
}

std::string readStateFolder(const fs::path& folder, StateFolder& found) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return folder.string() + (fs::exists(folder, error) ? ": is a file, not a folder" : ": no such folder");
  }
  std::map<std::string, SetOfSlots> sets;
  std::map<std::string, std::map<int, SlotOfSet>> slots;
  fs::directory_iterator entries(folder, error);
  if (error) return folder.string() + ": cannot be read: " + error.message();
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    const std::string extension = lower(entry.path().extension().string());
    const std::string stem = entry.path().stem().string();
    // For "ABCD_u.bin" the stem is "ABCD_u": the underscore is at 4 and 4 + 2 equals the size 6,
    // so exactly one letter follows it.
    const std::size_t underscore = stem.rfind('_');
    int number = 0;
    bool previous = false;
    const bool slotName = entry.is_regular_file(error) && (extension == ".bin" || extension == ".bmp") &&
                          underscore != std::string::npos && underscore + 2 == stem.size() &&
                          isSetName(stem.substr(0, underscore)) && slotOf(stem.back(), number, previous);
    if (!slotName || lower(stem.substr(0, underscore)) == "statestmp") {
      found.others.push_back(name + (entry.is_directory(error) ? "/" : ""));
      continue;
    }
    std::string set = stem.substr(0, underscore);
    // Every spelling of the global set must share one map key, because the final partition
    // compares names exactly.
    if (lower(set) == kGlobalSet) set = kGlobalSet;
    sets[set].name = set;
    SlotFiles* files = nullptr;
    if (number == 0) {
      files = &sets[set].beforeLoad;
    } else {
      SlotOfSet& slot = slots[set][number];
      slot.number = number;
      files = previous ? &slot.previous : &slot.current;
    }
    (extension == ".bin" ? files->state : files->picture) = entry.path();
  }
  for (auto& [name, set] : sets) {
    // The inner map yields slots by number; a set with only a before-load file gets an empty list
    // here.
    for (auto& [number, slot] : slots[name]) set.slots.push_back(slot);
    found.sets.push_back(set);
  }
  // The global set after the games'.
  std::stable_partition(found.sets.begin(), found.sets.end(),
                        [](const SetOfSlots& s) { return s.name != kGlobalSet; });
  std::sort(found.others.begin(), found.others.end());
  return {};
}

}  // namespace amberstate
