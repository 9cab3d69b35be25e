// The checks a state file must pass before its image may be expanded over
// memory: a missing, short, foreign or damaged file is refused and memory is
// left alone.
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "stick/state_image_check.h"
#include "stick/state_outcome.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {

u32 imageLength(const StateImage& header) {
  if (header.block1Length > kMaxBlock1Length || header.block2Length > kMaxBlock2Length ||
      header.block2Offset > kSnapshotAreaBytes) {
    return 0;
  }
  const u32 length = header.block2Offset + header.block2Length;
  return checkImageHeader(header, length) == ImageProblem::kNone ? length : 0;
}

bool imageReadIsLoadable(s32 bytesRead) {
  if (bytesRead <= 0) return false;
  const u8* image = platform::toPointer<const u8>(kSnapshotArea);
  return checkStateImage(image, static_cast<u32>(bytesRead), engineState().hookContinuation) == ImageProblem::kNone;
}

}  // namespace ambervale
