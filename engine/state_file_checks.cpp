// The checks a state file must pass before its image may be expanded over
// memory: a missing, short, foreign or damaged file is refused and memory is
// left alone.
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "engine/state_image_check.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {
namespace {

// Kernel-style results of a refused load, one per reason.
constexpr s32 kNoStateFile = static_cast<s32>(0x80010002);    // no such file
constexpr s32 kStateFileTooLong = static_cast<s32>(0x80010016);
constexpr s32 kStateFileDamaged = static_cast<s32>(0x80020148);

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
