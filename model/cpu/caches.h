// Counts of the cache services called, for tests that check a patch was flushed.
#pragma once
#include "platform/types.h"

namespace model {

struct CacheCounts {
  u32 dataWriteback = 0;
  u32 dataWritebackInvalidate = 0;
  u32 instructionInvalidate = 0;
};

CacheCounts& cacheCounts();

}  // namespace model
