#include "menu/ui/slot_paths.h"

#include "stick/exchange_journal.h"
#include "stick/game_id_rule.h"
#include "menu/core/menu_state.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_state.h"
#include "platform/kernel.h"

namespace velmora {
namespace {

// The state folder is made with every permission, as FAT reports them anyway.
constexpr SceMode kFolderMode = 0777;
constexpr char kStateExtension[] = ".bin";
constexpr char kScreenshotExtension[] = "bmp";
constexpr u32 kExtensionLength = 3;
// The file system's answer for a folder that is there already (EEXIST).
constexpr s32 kFolderExists = static_cast<s32>(0x80010011);

// Appends to a fixed buffer; once something does not fit, nothing more is
// taken and the buffer is left empty, so a cut path is never used.
class PathWriter {
 public:
  explicit PathWriter(char* out) : out_(out) { out_[0] = 0; }
  void append(const char* text) {
    while (*text != 0) append(*text++);
  }
  void append(char c) {
    if (!fits_) return;
    if (length_ + 1 >= kMenuPathBytes) {
      fits_ = false;
      out_[0] = 0;
      return;
    }
    out_[length_++] = c;
    out_[length_] = 0;
  }
  bool fits() const { return fits_; }

 private:
  char* out_;
  u32 length_ = 0;
  bool fits_ = true;
};

bool isPathSeparatorOrDevice(char c) { return c == '/' || c == '\\' || c == ':'; }
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A slot letter becomes one character of a file name: it must not end the
// name, leave the folder or name a device.
bool canStandInName(char c) { return c != 0 && !isControl(c) && !isPathSeparatorOrDevice(c) && c != '.'; }

bool sameText(const char* a, const char* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Makes the state folder unless it was made (or found) before: every slot
// path of a listing names the same folder, and a mkdir is a memory-stick
// transfer. One that failed otherwise (no card) is tried again next time.
void makeFolderOnce(const char* folder) {
  char* made = menuState().ui.slots.madeFolder;
  if (made[0] != 0 && sameText(made, folder)) return;
  const s32 result = sceIoMkdir(folder, kFolderMode);
  if (result < 0 && result != kFolderExists) return;
  u32 i = 0;
  for (; folder[i] != 0 && i + 1 < kMenuPathBytes; ++i) made[i] = folder[i];
  made[i] = 0;
}

}  // namespace

namespace slots {

const char* setName(s32 global, char* scratch) {
  if (global != 0) return kGlobalSetName;
  const char* gameId = menuState().core.gameId;
  u32 i = 0;
  for (; i + 1 < kGameIdBytes && gameId[i] != 0; ++i) scratch[i] = gameId[i];
  scratch[i] = 0;
  // The system's rule again, as the engine applies it: whatever the stored
  // identifier holds, the name is the engine's.
  ambervale::game_id::makeSafe(scratch);
  return scratch;
}

bool formatSlotPath(char* path, const char* set, char letter) {
  PathWriter writer(path);
  writer.append(menuState().core.stateDir);
  writer.append('/');
  writer.append(set);
  writer.append('_');
  writer.append(letter);
  writer.append(kStateExtension);
  return writer.fits();
}

bool slotName(s32 global, char letter, char* out) {
  char scratch[kGameIdBytes];
  const char* set = setName(global, scratch);
  u32 length = 0;
  for (; set[length] != 0; ++length) {
    if (length + 3 > ambervale::exchange::kSlotNameBytes) return false;
    out[length] = set[length];
  }
  out[length++] = '_';
  out[length++] = letter;
  out[length] = 0;
  return ambervale::exchange::isSlotName(out);
}

}  // namespace slots

char slotLetterAt(s32 slot) {
  return slot >= 0 && static_cast<u32>(slot) < kSlotCount ? kSlotLetters[slot] : 0;
}

s32 buildSlotPath(s32 global, char* path, char slotLetter) {
  path[0] = 0;
  if (!canStandInName(slotLetter)) return -1;
  char scratch[kGameIdBytes];
  if (!slots::formatSlotPath(path, slots::setName(global, scratch), slotLetter)) return -1;
  // The folder is the path up to its last '/'.
  char folder[kMenuPathBytes];
  u32 end = 0;
  for (u32 i = 0; path[i] != 0; ++i) {
    folder[i] = path[i];
    if (path[i] == '/') end = i;
  }
  folder[end] = 0;
  makeFolderOnce(folder);
  return 0;
}

s32 toScreenshotPath(char* path) {
  u32 length = 0;
  while (path[length] != 0) ++length;
  if (length < kExtensionLength) return -1;
  for (u32 i = 0; i < kExtensionLength; ++i) path[length - kExtensionLength + i] = kScreenshotExtension[i];
  return 0;
}

}  // namespace velmora
