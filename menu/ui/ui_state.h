// The menu's state for drawing target, text and screens.
#pragma once
#include "platform/types.h"

namespace velmora {

struct UiState {
  u32 reserved;  // placeholder until the subsystem's fields arrive
};

}  // namespace velmora
