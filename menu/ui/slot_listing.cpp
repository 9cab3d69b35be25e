// The listing of a set's nine slots: what the slot screen shows of each.
#include "stick/state_image.h"
#include "stick/state_image_check.h"
#include "menu/core/menu_state.h"
#include "menu/ui/refused_states.h"
#include "stick/slot_generations.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_paths.h"
#include "menu/ui/slot_state.h"
#include "menu/ui/text.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {
namespace {

constexpr SceMode kOpenMode = 0777;
constexpr u32 kBytesPerKilobyte = 1024;
// Said of a file the engine would refuse, in place of its date and size.
constexpr char kDamagedText[] = "DAMAGED";
// "dd/mm/yyyy hh:mm" and its terminator (a year of five digits is cut).
constexpr u32 kDateTextBytes = 17;

// The header part of the engine's check before a load, on the open file
// `length` bytes long: its header fits the length, its checksum record (when
// it has one) matches, and its saved words lie where this system's do. No
// block is read or expanded, so listing stays cheap. The engine's own
// continuation is its business: any kernel address passes here.
bool headerHolds(SceUID fd, SceOff length) {
  if (length < static_cast<SceOff>(sizeof(ambervale::StateImage)) ||
      !ambervale::fitsOneLoad(static_cast<u64>(length))) {
    return false;
  }
  ambervale::StateImage header;
  if (sceIoLseek(fd, 0, platform::kIoSeekSet) != 0) return false;
  if (sceIoRead(fd, &header, sizeof header) != static_cast<s32>(sizeof header)) return false;
  return ambervale::checkStateHeader(header, static_cast<u32>(length), ambervale::kAnyContinuation) ==
         ambervale::ImageProblem::kNone;
}

// Day first, the year whole; minutes are enough to tell a player's saves apart.
void formatDate(const platform::DateTime& t, char* date) {
  formatTo(date, kDateTextBytes, "%02u/%02u/%04u %02u:%02u", static_cast<u32>(t.day), static_cast<u32>(t.month),
           static_cast<u32>(t.year), static_cast<u32>(t.hour), static_cast<u32>(t.minute));
}

void listSlot(SlotState& state, s32 global, u32 i) {
  const char letter = kSlotLetters[i];
  const s32 number = static_cast<s32>(i) + 1;
  char* line = state.slotLines[i];
  char* sizeLine = state.sizeLines[i];
  char path[kMenuPathBytes];
  state.slotPresent[i] = 0;
  sizeLine[0] = 0;

  const SceUID fd = buildSlotPath(global, path, letter) == 0 ? sceIoOpen(path, platform::kIoReadOnly, kOpenMode) : -1;
  if (fd < 0) {
    if (path[0] != 0) dropPictureWithoutState(path);
    formatTo(line, kSlotLineBytes, "SLOT%d: NOT FOUND", number);
    return;
  }
  // The low 32 bits of the end offset, as a signed count: state files are far
  // below 2 GiB.
  const SceOff end = sceIoLseek(fd, 0, platform::kIoSeekEnd);
  bool damaged = !headerHolds(fd, end);
  sceIoClose(fd);
  state.slotPresent[i] = 1;
  platform::IoStat stat;
  const bool statusRead = sceIoGetstat(path, &stat) >= 0;
  // A load of it was refused: its blocks are damaged, though its header holds.
  if (statusRead && wasRefused(stat)) damaged = true;
  char scratch[kGameIdBytes];
  const char* set = slots::setName(global, scratch);
  if (damaged) {
    // Still a slot to choose: loading it shows why it is refused.
    formatTo(line, kSlotLineBytes, "SLOT%d: %s_%c > %s", number, set, letter, kDamagedText);
    return;
  }
  if (end >= 0) {
    const s32 size = static_cast<s32>(static_cast<u32>(end));
    formatTo(sizeLine, kSizeLineBytes, "< %5d KB >", size / static_cast<s32>(kBytesPerKilobyte));
  }
  if (!statusRead) {
    // Opened but its status cannot be read: the line has no date.
    formatTo(line, kSlotLineBytes, "SLOT%d: %s_%c", number, set, letter);
    return;
  }
  char date[kDateTextBytes];
  formatDate(stat.modificationTime, date);
  // One space before the date: with the year, " > " would push the longest
  // set name's line past the panel.
  formatTo(line, kSlotLineBytes, "SLOT%d: %s_%c %s", number, set, letter, date);
}

// The slot's previous generation: its date and size from the file's status
// alone (its header is checked when it is loaded).
void listPrevious(SlotState& state, s32 global, u32 i) {
  state.previousPresent[i] = 0;
  state.previousLines[i][0] = 0;
  state.previousSizeLines[i][0] = 0;
  const char letter = ambervale::slotfiles::previousGenerationLetter(kSlotLetters[i]);
  char path[kMenuPathBytes];
  if (letter == 0 || buildSlotPath(global, path, letter) < 0) return;
  platform::IoStat stat;
  if (sceIoGetstat(path, &stat) < 0) {
    // A delete cut between its removes leaves a picture without its state.
    dropPictureWithoutState(path);
    return;
  }
  state.previousPresent[i] = 1;
  char date[kDateTextBytes];
  formatDate(stat.modificationTime, date);
  formatTo(state.previousLines[i], kPreviousLineBytes, "PREVIOUS %s", date);
  const s64 size = stat.size < 0 ? 0 : stat.size;
  formatTo(state.previousSizeLines[i], kSizeLineBytes, "< %5d KB >", static_cast<s32>(size / kBytesPerKilobyte));
}

}  // namespace

void listSlots(s32 global) {
  recoverSlotFiles(global);
  SlotState& state = menuState().ui.slots;
  for (u32 i = 0; i < kSlotCount; ++i) {
    listSlot(state, global, i);
    listPrevious(state, global, i);
  }
}

}  // namespace velmora
