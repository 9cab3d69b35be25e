// The "InOutThread": reads a state file for a load, and after the resume that
// follows a snapshot puts the hook words back and writes the image.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "engine/state_image.h"
#include "platform/address.h"
#include "platform/kernel.h"

namespace ambervale {
namespace {

constexpr s32 kNormalPriority = 16;
constexpr s32 kWritePriority = 4;
// The memory stick settles after the resume before it takes a long write.
constexpr u32 kWriteDelayMicroseconds = 600000;

void readStateFile(EngineState& state) {
  s32 bytesRead = -1;
  const SceUID fd = sceIoOpen(state.statePath, platform::kIoReadOnly, 0);
  if (fd > 0) {
    bytesRead = sceIoRead(fd, platform::toPointer<void>(kSnapshotArea), kStateFileReadLimit);
    sceIoClose(fd);
  }
  state.loadImageAccepted = imageReadIsLoadable(bytesRead) ? 1 : 0;
}

void writeAfterSnapshot() {
  const auto* header = platform::toPointer<const StateImage>(kSnapshotArea);
  if (header->magicA == suspend::kMagicA && header->magicB == suspend::kMagicB) {
    const SceUID self = sceKernelGetThreadId();
    sceKernelChangeThreadPriority(self, kWritePriority);
    sceKernelDelayThread(kWriteDelayMicroseconds);
    writeImageToStateFile();
    sceKernelChangeThreadPriority(self, kNormalPriority);
  }
}

}  // namespace

int inOutThread(SceSize, void*) {
  EngineState& state = engineState();
  while (!state.shuttingDown) {
    sceKernelWaitSema(state.semaController, 1, nullptr);
    if (state.loadPending) {
      readStateFile(state);
      state.loadPending = 0;
      sceKernelSignalSema(state.secondarySema, 1);
      continue;
    }
    u32* hook = platform::toPointer<u32>(state.powerHookSite);
    hook[0] = state.savedHookWords[0];
    hook[1] = state.savedHookWords[1];
    FlushCaches();
    if (state.savePending) {
      writeAfterSnapshot();
      state.savePending = 0;
    }
    if (!state.shuttingDown) sceRtcSetAlarmTick(nullptr);
  }
  return sceKernelExitDeleteThread(0);
}

}  // namespace ambervale
