// The menu's state for start-up values, hooks, requests and command threads.
#pragma once
#include "platform/types.h"

namespace velmora {

struct CoreState {
  u32 reserved;  // placeholder until the subsystem's fields arrive
  // FirmwareWarning: bit 0 puts "ERROR:1" in the menu's title line (set at
  // start-up when the outside sleep module was adapted to another version).
  u8 firmwareWarning;
};

}  // namespace velmora
