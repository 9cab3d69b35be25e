// The "InOutThread": checks and reads a state file for a load, and after the
// resume that follows a snapshot puts the hook words back and writes the
// image. It also ends the request under way with its outcome.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "stick/folder_recovery.h"
#include "engine/request_slot.h"
#include "engine/staging.h"
#include "engine/state_files.h"
#include "stick/state_image.h"
#include "stick/state_outcome.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/sysclib.h"

namespace ambervale {
namespace {

constexpr s32 kNormalPriority = 16;
constexpr s32 kWritePriority = 4;
// The memory stick settles after the resume before it takes a long write.
constexpr u32 kWriteDelayMicroseconds = 600000;

void readStateFile(EngineState& state) {
  state.loadImageAccepted = 0;
  const s32 refusal = readStateFileForLoad(state.statePath);
  state.loadRefusal = refusal < 0 ? refusal : kOutcomeDamagedStateFile;
  state.loadImageAccepted = refusal == 0 ? 1 : 0;
}

s32 writeAfterSnapshot() {
  const auto* header = platform::toPointer<const StateImage>(kSnapshotArea);
  if (header->magicA != suspend::kMagicA || header->magicB != suspend::kMagicB) {
    // The bounded compressor abandoned an image larger than its room.
    const s32 tooLarge = reportImageTooLarge();
    return tooLarge < 0 ? tooLarge : kOutcomeWriteFailed;
  }
  const SceUID self = sceKernelGetThreadId();
  sceKernelChangeThreadPriority(self, kWritePriority);
  sceKernelDelayThread(kWriteDelayMicroseconds);
  // Before anything that covers the header (its checksum) is stamped.
  stampOriginRecord(platform::toPointer<StateImage>(kSnapshotArea));
  const s32 outcome = writeImageToStateFile();
  sceKernelChangeThreadPriority(self, kNormalPriority);
  return outcome;
}

// Saves and exchanges of any game that a power cut or a pulled stick left
// half done are finished or undone before this engine touches a state file.
void recoverStateFolder(const EngineState& state) {
  char folder[kStateRootBytes + sizeof kStateFolderName];
  if (snprintf(folder, sizeof folder, "%s/%s", state.stateRoot, kStateFolderName) >= static_cast<int>(sizeof folder)) {
    return;
  }
  slotfiles::recoverStateFolder(folder, "");
}

}  // namespace

int inOutThread(SceSize, void*) {
  EngineState& state = engineState();
  recoverStateFolder(state);
  while (!state.shuttingDown) {
    sceKernelWaitSema(state.semaController, 1, nullptr);
    if (state.loadPending) {
      readStateFile(state);
      state.loadPending = 0;
      sceKernelSignalSema(state.secondarySema, 1);
      continue;
    }
    restoreHookWords();
    if (state.routineMissed) {
      // The suspend we asked for went by without reaching the hook.
      state.routineMissed = 0;
      state.savePending = 0;
      finishRequest(kOutcomeSuspendRefused);
    } else if (state.savePending) {
      const s32 outcome = writeAfterSnapshot();
      state.savePending = 0;
      finishRequest(outcome);
    } else {
      // A restore has just happened: the memory it brought back still holds
      // the save under way when its image was taken, and that save's image is
      // the state file it came from.
      finishRequest(kOutcomeLoaded);
    }
    releaseStaging();
    if (!state.shuttingDown) {
      sceRtcSetAlarmTick(nullptr);
      state.alarmState = kAlarmIdle;
    }
  }
  return sceKernelExitDeleteThread(0);
}

}  // namespace ambervale
