#include "menu/config/mode_order.h"

#include "menu/config/config_paths.h"
#include "menu/core/menu_state.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {

namespace {

constexpr u32 kBitsPerMode = 2;
constexpr u32 kModeMask = 0x3;
constexpr SceMode kOrderFileMode = 0777;

}  // namespace

u32 modeAtPosition(ModeOrder order, u32 position) {
  if (position >= kModeCount) {
    return 0;
  }
  return (static_cast<u32>(order) >> (kBitsPerMode * position)) & kModeMask;
}

u32 positionOfMode(ModeOrder order, u32 mode) {
  for (u32 position = 0; position < kModeCount; ++position) {
    if (modeAtPosition(order, position) == mode) {
      return position;
    }
  }
  return 0;
}

ModeOrder swapModePositions(ModeOrder order, u32 first, u32 second) {
  if (first >= kModeCount || second >= kModeCount || first == second) {
    return order;
  }
  const u32 firstMode = modeAtPosition(order, first);
  const u32 secondMode = modeAtPosition(order, second);
  u32 result = order;
  result &= ~((kModeMask << (kBitsPerMode * first)) | (kModeMask << (kBitsPerMode * second)));
  result |= (secondMode << (kBitsPerMode * first)) | (firstMode << (kBitsPerMode * second));
  return static_cast<ModeOrder>(result);
}

void loadModeOrder(const char* directory) {
  ModeOrder& order = menuState().config.modeOrder;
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
  const SceUID file = sceIoOpen(
      path, platform::kIoWriteOnly | platform::kIoCreate | platform::kIoTruncate, kOrderFileMode);
  if (file < 0) {
    return -1;
  }
  const u8 byte = menuState().config.modeOrder;
  const s32 written = sceIoWrite(file, &byte, 1);
  sceIoClose(file);
  return written == 1 ? 0 : -1;
}

}  // namespace velmora
