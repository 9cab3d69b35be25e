// The slots of a SAVESTATE folder as the engine and the menu name them:
// "<set>_<letter>.bin" and ".bmp", the set a game's id or "globalstate", the
// letter one of the nine slots' ("udlrcxqts", slot 1 to 9), a slot's digit
// for its previous generation (the state its last save replaced: "_1" for
// slot 1) or "0" for the moment kept before the last load. Names are matched
// without regard to case, as the memory stick's file system does.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace amberstate {

inline constexpr char kSlotLetters[] = "udlrcxqts";
inline constexpr int kSlotsPerSet = 9;
inline constexpr char kGlobalSet[] = "globalstate";
// The letter of the moment kept before the last load.
inline constexpr char kBeforeLoadLetter = '0';

// The buttons of slot 1 to 9 (held with R to save and L to load; with SELECT
// as well for the global set).
inline constexpr const char* kSlotButtons[kSlotsPerSet] = {"UP",     "DOWN",  "LEFT",   "RIGHT", "CIRCLE",
                                                           "CROSS", "SQUARE", "TRIANGLE", "START"};

// One name of a slot: its files as found (empty paths when absent).
struct SlotFiles {
  std::filesystem::path state;
  std::filesystem::path picture;
};

struct SlotOfSet {
  int number;  // 1 to 9
  SlotFiles current;
  SlotFiles previous;
};

struct SetOfSlots {
  std::string name;  // the game's id, or "globalstate"
  std::vector<SlotOfSet> slots;  // by number, only those with a file
  SlotFiles beforeLoad;
};

struct StateFolder {
  std::vector<SetOfSlots> sets;  // by name, "globalstate" last
  // Everything else in the folder: files a save or an exchange cut short
  // left (the engine and the menu finish them), folders, other files.
  std::vector<std::string> others;
};

// The slots of the folder; empty, with the one line why, when it cannot be read.
std::string readStateFolder(const std::filesystem::path& folder, StateFolder& found);

// The slot letter ('u' ... 's') of slot 1 to 9, its generation's digit.
constexpr char slotLetter(int number) { return kSlotLetters[number - 1]; }
constexpr char generationLetter(int number) { return static_cast<char>('0' + number); }

// Whether `name` can name a set (a game's id or "globalstate"): the file
// names the engine makes for it hold nothing else.
bool isSetName(const std::string& name);

}  // namespace amberstate
