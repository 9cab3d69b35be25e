// The menu's state for settings and the mode order.
#pragma once
#include "platform/types.h"

namespace velmora {

struct ConfigState {
  u32 reserved;  // placeholder until the subsystem's fields arrive
};

}  // namespace velmora
