// Writing a state file so that a failed write (memory stick full or pulled out)
// never costs the slot the state it held: the image goes to a file of its own
// first, and only a complete one takes the slot's name.
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "engine/state_checksum.h"
#include "engine/state_image.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {
namespace {

constexpr s32 kCreateTruncateWrite = platform::kIoWriteOnly | platform::kIoCreate | platform::kIoTruncate;
constexpr SceMode kFileMode = 0x1ff;

bool writeWhole(const char* path, const void* data, u32 length) {
  const SceUID fd = sceIoOpen(path, kCreateTruncateWrite, kFileMode);
  if (fd <= 0) return false;
  const s32 written = sceIoWrite(fd, data, length);
  const s32 closed = sceIoClose(fd);
  return written >= 0 && static_cast<u32>(written) == length && closed >= 0;
}

bool exists(const char* path) {
  platform::IoStat stat;
  return sceIoGetstat(path, &stat) >= 0;
}

}  // namespace

void writeImageToStateFile() {
  EngineState& state = engineState();
  const auto* header = platform::toPointer<const StateImage>(kSnapshotArea);
  const u32 length = imageLength(*header);
  if (length == 0) return;
  // Last of all the header's words: it covers every other one.
  stampChecksum(*platform::toPointer<StateImage>(kSnapshotArea));

  sceIoRemove(state.previousPath);  // left over from an interrupted save
  if (!writeWhole(state.pendingPath, header, length)) {
    sceIoRemove(state.pendingPath);
    return;
  }
  // The memory stick's rename refuses an existing target: the old file steps
  // aside first, and comes back if its successor cannot take its place.
  const bool hadPrevious = exists(state.statePath);
  if (hadPrevious && sceIoRename(state.statePath, state.previousPath) < 0) {
    sceIoRemove(state.pendingPath);
    return;
  }
  if (sceIoRename(state.pendingPath, state.statePath) < 0) {
    if (hadPrevious) sceIoRename(state.previousPath, state.statePath);
    sceIoRemove(state.pendingPath);
    return;
  }
  if (hadPrevious) sceIoRemove(state.previousPath);
}

}  // namespace ambervale
