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
namespace {

constexpr s32 kNoStateFile = kOutcomeNoStateFile;
// Longer than one read can bring back: it cannot be this engine's.
constexpr s32 kStateFileTooLong = kOutcomeDamagedStateFile;
constexpr s32 kStateFileDamaged = kOutcomeDamagedStateFile;

}  // namespace

u32 imageLength(const StateImage& header) {
  if (header.block1Length > kMaxBlock1Length || header.block2Length > kMaxBlock2Length ||
      header.block2Offset > kSnapshotAreaBytes) {
    return 0;
  }
  const u32 length = header.block2Offset + header.block2Length;
  return checkImageHeader(header, length) == ImageProblem::kNone ? length : 0;
}

s32 checkStateFileBeforeLoad(const char* path) {
  platform::IoStat stat;
  if (sceIoGetstat(path, &stat) < 0) return kNoStateFile;
  if (stat.size > static_cast<SceOff>(kStateFileReadLimit)) return kStateFileTooLong;
  if (stat.size < static_cast<SceOff>(sizeof(StateImage))) return kStateFileDamaged;

  StateImage header;
  const SceUID fd = sceIoOpen(path, platform::kIoReadOnly, 0);
  if (fd <= 0) return kNoStateFile;
  const s32 got = sceIoRead(fd, &header, sizeof header);
  sceIoClose(fd);
  if (got != static_cast<s32>(sizeof header)) return kStateFileDamaged;
  if (checkStateHeader(header, static_cast<u32>(stat.size), engineState().hookContinuation) != ImageProblem::kNone) {
    return kStateFileDamaged;
  }
  return 0;
}

bool imageReadIsLoadable(s32 bytesRead) {
  if (bytesRead <= 0) return false;
  const u8* image = platform::toPointer<const u8>(kSnapshotArea);
  return checkStateImage(image, static_cast<u32>(bytesRead), engineState().hookContinuation) == ImageProblem::kNone;
}

}  // namespace ambervale
