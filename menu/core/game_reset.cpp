// Relaunching the running title through the custom firmware.
#include "menu/core/game_freeze.h"
#include "menu/core/menu_state.h"
#include "platform/address.h"
#include "platform/cfw.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

// A disc game is started again from its disc's boot file, whatever file it
// was started from (an update on the memory stick, say).
constexpr char kDiscBootFile[] = "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN";
constexpr char kGameKey[] = "game";
constexpr char kDiscImageKey[] = "umdemu";
constexpr char kClassicGameKey[] = "pops";

// The running title's application types, as the firmware's bridge reports them.
constexpr s32 kTitleDisc = 0x120;
constexpr s32 kTitleDiscImage = 0x123;
constexpr s32 kTitleDiscImageOther = 0x125;
constexpr s32 kTitleMemoryStickGame = 0x141;
constexpr s32 kTitleMemoryStickGameOther = 0x152;
constexpr s32 kTitleClassicGame = 0x144;
constexpr s32 kTitleClassicGameOther = 0x155;

struct LaunchChoice {
  const char* argument;  // null: no argument
  const char* key;       // null: no key
};

LaunchChoice choiceFor(s32 applicationType, const char* file) {
  switch (applicationType) {
    case kTitleDisc:
      return {kDiscBootFile, kGameKey};
    case kTitleDiscImage:
    case kTitleDiscImageOther:
      return {kDiscBootFile, kDiscImageKey};
    case kTitleMemoryStickGame:
    case kTitleMemoryStickGameOther:
      return {file, kGameKey};
    case kTitleClassicGame:
    case kTitleClassicGameOther:
      return {file, kClassicGameKey};
    default:
      return {nullptr, nullptr};
  }
}

// Copies `text` into a buffer of `bytes`; false when it does not fit.
bool copyWhole(char* buffer, usize bytes, const char* text) {
  const usize length = strlen(text);
  if (length >= bytes) return false;
  memcpy(buffer, text, length + 1);
  return true;
}

}  // namespace

s32 resetGame(s32 applicationType, const char* file) {
  LaunchRecord& launch = menuState().core.launch;
  memset(&launch, 0, sizeof launch);
  launch.params.size = sizeof launch.params;
  const LaunchChoice choice = choiceFor(applicationType, file == nullptr ? "" : file);
  // The record's strings are handed over by console address, so they live in
  // the menu's own memory. A file too long for it is not launched at all
  // rather than with a cut name.
  if (choice.argument != nullptr) {
    if (!copyWhole(launch.argument, sizeof launch.argument, choice.argument)) return 0;
    launch.params.argumentSize = static_cast<SceSize>(strlen(launch.argument) + 1);
    launch.params.arguments = platform::pointerToAddress(launch.argument);
  }
  if (choice.key != nullptr && copyWhole(launch.key, sizeof launch.key, choice.key)) {
    launch.params.key = platform::pointerToAddress(launch.key);
  }
  cfwLaunchTitle(applicationType, file, &launch.params);
  return 0;
}

}  // namespace velmora
