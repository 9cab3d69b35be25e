// The paths of a request's state file.
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "platform/sysclib.h"

namespace ambervale {
namespace {

// The global set is shared by every game.
constexpr char kGlobalSetName[] = "globalstate";

bool formatPath(char* out, const EngineState& state, const char* set, char slot, const char* suffix) {
  const int length = snprintf(out, kStatePathBytes, "%s/SAVESTATE/%s_%c.%s", state.stateRoot, set, slot, suffix);
  // snprintf returns the length the full text needs, without its terminator, so a result equal to
  // kStatePathBytes already means a cut path.
  return length > 0 && static_cast<u32>(length) < kStatePathBytes;
}

bool isPathSeparatorOrDevice(char c) { return c == '/' || c == '\\' || c == ':'; }

}  // namespace

bool buildStatePath(int slot, int global) {
  EngineState& state = engineState();
  const char* set = global ? kGlobalSetName : state.gameId;
  const char letter = static_cast<char>(slot & 0xff);
  // Built in locals first: if one path does not fit, the three in the engine state stay a matching
  // set for the same slot.
  char path[kStatePathBytes];
  char pending[kStatePathBytes];
  char previous[kStatePathBytes];
  if (!formatPath(path, state, set, letter, "bin") || !formatPath(pending, state, set, letter, "new") ||
      !formatPath(previous, state, set, letter, "old")) {
    return false;
  }
  memcpy(state.statePath, path, kStatePathBytes);
  memcpy(state.pendingPath, pending, kStatePathBytes);
  memcpy(state.previousPath, previous, kStatePathBytes);
  return true;
}

void sanitizeGameId(char* gameId) {
  char previous = 0;  // as it was, before any replacement
  for (u32 i = 0; gameId[i] != 0; ++i) {
    const char c = gameId[i];
    // Looks at both neighbours, so "a..b" becomes "a__b" while "a.b" keeps its dot. The last dot
    // of a run is caught only through previous, since gameId[i - 1] is '_' by then.
    const bool dotPair = c == '.' && (gameId[i + 1] == '.' || previous == '.');
    previous = c;
    // Without the unsigned cast, bytes from 0x80 up would count as control characters wherever
    // char is signed.
    if (isPathSeparatorOrDevice(c) || dotPair || static_cast<unsigned char>(c) < 0x20) gameId[i] = '_';
  }
}

}  // namespace ambervale
