/*
 * Keeps the menu's modeOrder in a one-byte file: loadModeOrder fills the shared field from it and
 * saveModeOrder writes the field back.
 */
#include "menu/config/config_paths.h"
#include "menu/config/mode_order.h"
#include "menu/core/menu_state.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {

namespace {

// Permissions of a created order file: everyone may read and write it.
constexpr SceMode kOrderFileMode = 0777;

}  // namespace

void loadModeOrder(const char* directory) {
  ModeOrder& order = menuState().config.modeOrder;
  // Set before anything can fail, so the early returns below and an empty file leave a usable
  // order.
  order = kDefaultModeOrder;
  char path[kConfigPathBytes];
  if (joinPath(path, kModeOrderFileName, directory) < 0) {
    return;
  }
  const SceUID file = sceIoOpen(path, platform::kIoReadOnly, kOrderFileMode);
  if (file < 0) {
    return;
  }
  u8 byte = 0;
  if (sceIoRead(file, &byte, 1) == 1) {
    order = byte;
  }
  sceIoClose(file);
}

s32 saveModeOrder(const char* directory) {
  char path[kConfigPathBytes];
  if (joinPath(path, kModeOrderFileName, directory) < 0) {
    return -1;
  }
  // Truncating makes the file exactly one byte long even if a longer one was there.
  const SceUID file = sceIoOpen(
      path, platform::kIoWriteOnly | platform::kIoCreate | platform::kIoTruncate, kOrderFileMode);
  if (file < 0) {
    return -1;
  }
  const u8 byte = menuState().config.modeOrder;
  // The result is kept until the file is closed, so a failed write does not leak the descriptor.
  const s32 written = sceIoWrite(file, &byte, 1);
  sceIoClose(file);
  return written == 1 ? 0 : -1;
}

}  // namespace velmora
