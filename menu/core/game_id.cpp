// The game identifier as the menu names the game's own slots with it; the
// same rule as the engine build that reads the disc's UMD_DATA.BIN, so that
// both name the same files.
#include "menu/core/menu_start.h"
#include "menu/core/menu_state.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

// UMD_DATA.BIN starts with the identifier, as "ABCD-12345".
constexpr char kUmdDataPath[] = "disc0:/UMD_DATA.BIN";
constexpr u32 kUmdDataIdLength = 10;
constexpr u32 kUmdDataDashIndex = 4;
constexpr SceMode kOpenMode = 0777;
// A game started from the memory stick is named by its folder.
constexpr u32 kBootFolderMaxLength = 9;

void readUmdDataId(char* destination) {
  const SceUID file = sceIoOpen(kUmdDataPath, platform::kIoReadOnly, kOpenMode);
  if (file < 0) return;
  char id[kUmdDataIdLength + 1] = {};
  const s32 got = sceIoRead(file, id, kUmdDataIdLength);
  id[got > 0 ? got : 0] = '\0';
  sceIoClose(file);
  memcpy(destination, id, sizeof id);
  if (destination[kUmdDataDashIndex] == '-') {
    for (u32 i = kUmdDataDashIndex; destination[i] != '\0'; ++i) destination[i] = destination[i + 1];
  }
}

// The folder that directly holds the executable: the text between the last
// two '/' (or from the start, like the engine, when there is only one). The
// kernel's string is only read.
void readBootFolderId(char* destination) {
  // The boot file as the start entry kept it.
  const char* path = menuState().core.init.fileName;
  if (path[0] == '\0') return;
  const char* last = strrchr(path, '/');
  if (last == nullptr) return;
  const char* folder = path;
  for (const char* p = path; p < last; ++p) {
    if (*p == '/') folder = p + 1;
  }
  u32 i = 0;
  for (; i < kBootFolderMaxLength && folder + i < last; ++i) destination[i] = folder[i];
  destination[i] = '\0';
}

}  // namespace

void readGameId(char* destination) {
  switch (menuState().core.init.bootFrom) {
    case platform::kBootFromDisc:
      readUmdDataId(destination);
      break;
    case platform::kBootFromMemoryStick:
      readBootFolderId(destination);
      break;
    default:
      break;
  }
}

}  // namespace velmora
