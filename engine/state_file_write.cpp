// Writing a state file so that a failed call or a power cut at any point never
// costs the slot its state, and never pairs a state with another moment's
// picture: the steps of stick/slot_recovery.h, each of which the recovery
// can finish or undo from the files alone.
#include "engine/engine_state.h"
#include "stick/slot_recovery.h"
#include "engine/state_files.h"
#include "stick/state_checksum.h"
#include "stick/state_image.h"
#include "stick/state_outcome.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {
namespace {

using slotfiles::SlotFile;

constexpr s32 kCreateTruncateWrite = platform::kIoWriteOnly | platform::kIoCreate | platform::kIoTruncate;
constexpr SceMode kFileMode = 0x1ff;

bool writeWhole(const char* path, const void* data, u32 length) {
  const SceUID fd = sceIoOpen(path, kCreateTruncateWrite, kFileMode);
  if (fd <= 0) return false;
  const s32 written = sceIoWrite(fd, data, length);
  const s32 closed = sceIoClose(fd);
  return written >= 0 && static_cast<u32>(written) == length && closed >= 0;
}

// Steps 2 to 4: true once the new state holds the slot's name.
// A look that fails stops the save: taken for "no file", it would leave the
// old state or picture under the slot's name beside the new one.
bool putNewStateInPlace(const char* statePath) {
  const slotfiles::Found state = slotfiles::findSlotFile(statePath, SlotFile::kState);
  if (state == slotfiles::Found::kUnknown) return false;
  const bool stepAside = state == slotfiles::Found::kPresent
                             ? slotfiles::moveSlotFile(statePath, SlotFile::kState, SlotFile::kOldState)
                             : slotfiles::createEmptySlotFile(statePath, SlotFile::kOldState);
  if (!stepAside) return false;
  const slotfiles::Found picture = slotfiles::findSlotFile(statePath, SlotFile::kPicture);
  if (picture == slotfiles::Found::kUnknown) return false;
  if (picture == slotfiles::Found::kPresent &&
      !slotfiles::moveSlotFile(statePath, SlotFile::kPicture, SlotFile::kOldPicture)) {
    return false;
  }
  return slotfiles::moveSlotFile(statePath, SlotFile::kNewState, SlotFile::kState);
}

}  // namespace

s32 writeImageToStateFile() {
  EngineState& state = engineState();
  const char* statePath = state.statePath;
  const auto* header = platform::toPointer<const StateImage>(kSnapshotArea);
  const u32 length = imageLength(*header);
  char newState[slotfiles::kSlotPathBytes];
  if (length == 0 || !slotfiles::slotFilePath(statePath, SlotFile::kNewState, newState)) {
    slotfiles::recoverSlot(statePath, false);
    return kOutcomeWriteFailed;
  }
  // Last of all the header's words: it covers every other one.
  stampChecksum(*platform::toPointer<StateImage>(kSnapshotArea));
  // Leftovers of an earlier save of this slot that failed; the menu's
  // picture of this save stays.
  slotfiles::recoverSlot(statePath, true);
  if (!writeWhole(newState, header, length) || !putNewStateInPlace(statePath)) {
    slotfiles::recoverSlot(statePath, false);
    return kOutcomeWriteFailed;
  }
  // Steps 5 to 7; a failure here leaves a point the next recovery finishes.
  slotfiles::recoverSlot(statePath, false);
  return kOutcomeDone;
}

}  // namespace ambervale
