// The paths of a request's state file.
#include "engine/engine_state.h"
#include "stick/slot_files.h"
#include "engine/state_files.h"
#include "platform/sysclib.h"

namespace ambervale {
namespace {

// The global set is shared by every game.
constexpr char kGlobalSetName[] = "globalstate";


}  // namespace

bool buildStatePath(int slot, int global) {
  EngineState& state = engineState();
  const char* set = global ? kGlobalSetName : state.gameId;
  const char letter = static_cast<char>(slot & 0xff);
  // Every other file of the slot differs only in its extension, so it fits
  // wherever the state file does.
  char path[kStatePathBytes];
  const int length = snprintf(path, kStatePathBytes, "%s/%s/%s_%c.%s", state.stateRoot, kStateFolderName, set, letter,
                              slotfiles::extensionOf(slotfiles::SlotFile::kState));
  if (length <= 0 || static_cast<u32>(length) >= kStatePathBytes) return false;
  memcpy(state.statePath, path, kStatePathBytes);
  return true;
}

}  // namespace ambervale
