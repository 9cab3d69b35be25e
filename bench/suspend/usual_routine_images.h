// The reference pair of suspend-time routines: the same entry code and bodies
// as the engine's, cross-compiled with the usual FastLZ encoder and decoder in
// place of the engine's block codec, for the benchmark to count beside them.
#pragma once
#include "platform/types.h"

namespace usual_routines {

extern const u8 kSnapshotRoutineImage[];
extern const u32 kSnapshotRoutineLength;
extern const u8 kRestoreRoutineImage[];
extern const u32 kRestoreRoutineLength;

}  // namespace usual_routines
