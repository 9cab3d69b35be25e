// Writing the image to its state file: the checksum stamped, then the save's
// file steps (stick/slot_save.h).
#include "engine/engine_state.h"
#include "stick/slot_save.h"
#include "engine/state_files.h"
#include "stick/state_checksum.h"
#include "stick/state_image.h"
#include "stick/state_outcome.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {

s32 writeImageToStateFile() {
  const char* statePath = engineState().statePath;
  const auto* header = platform::toPointer<const StateImage>(kSnapshotArea);
  const u32 length = imageLength(*header);
  // Last of all the header's words: it covers every other one.
  if (length != 0) stampChecksum(*platform::toPointer<StateImage>(kSnapshotArea));
  return slotfiles::saveSlotState(statePath, header, length);
}

}  // namespace ambervale
