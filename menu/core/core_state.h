// The menu's state for start-up values, hooks, requests and command threads.
#pragma once
#include "platform/types.h"

namespace velmora {

// Paths the menu builds (its folders, state files, screenshots) fit in this
// many bytes, the terminator included.
inline constexpr u32 kMenuPathBytes = 256;
// GameId: at most 10 characters, as the engine keeps it.
inline constexpr u32 kGameIdBytes = 12;

struct CoreState {
  u32 reserved;  // placeholder until the subsystem's fields arrive
  // FirmwareWarning: bit 0 puts "ERROR:1" in the menu's title line (set at
  // start-up when the outside sleep module was adapted to another version).
  u8 firmwareWarning;
  // StateDir: the folder of the state files, no trailing "/"; GameId: the
  // running game's identifier. Both derived at start-up, empty until then.
  char stateDir[kMenuPathBytes];
  char gameId[kGameIdBytes];
};

}  // namespace velmora
