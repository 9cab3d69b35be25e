// The menu's state for start-up values, hooks, requests and command threads.
#pragma once
#include "platform/types.h"

namespace velmora {

struct CoreState {
  u32 reserved;  // placeholder until the subsystem's fields arrive
};

}  // namespace velmora
