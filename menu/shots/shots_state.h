// The menu's state for screenshots, thumbnails and image memory.
#pragma once
#include "platform/types.h"

namespace velmora {

struct ShotsState {
  u32 reserved;  // placeholder until the subsystem's fields arrive
};

}  // namespace velmora
