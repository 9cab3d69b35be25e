// The checks a state file must pass before its image may be expanded over
// memory: a missing, short, foreign or damaged file is refused and memory is
// left alone.
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "engine/suspend/block_codec.h"
#include "engine/suspend/image_header.h"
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

u32 imageLength(const suspend::ImageHeader& h) {
  if (h.magicA != suspend::kMagicA || h.magicB != suspend::kMagicB) return 0;
  if (h.block1Offset != suspend::kBlock1Offset) return 0;
  if (h.block1Length == 0 || h.block1Length > kMaxLoadableBytes) return 0;
  if (h.block2Offset != suspend::block2OffsetFor(h.block1Length)) return 0;
  if (h.block2Offset >= kMaxLoadableBytes) return 0;
  if (h.block2Length == 0 || h.block2Length > kMaxLoadableBytes - h.block2Offset) return 0;
  return h.block2Offset + h.block2Length;
}

s32 checkStateFileBeforeLoad(const char* path) {
  platform::IoStat stat;
  if (sceIoGetstat(path, &stat) < 0) return kNoStateFile;
  if (stat.size > static_cast<SceOff>(kMaxLoadableBytes)) return kStateFileTooLong;
  if (stat.size < static_cast<SceOff>(sizeof(suspend::ImageHeader))) return kStateFileDamaged;

  suspend::ImageHeader header;
  const SceUID fd = sceIoOpen(path, platform::kIoReadOnly, 0);
  if (fd <= 0) return kNoStateFile;
  const s32 got = sceIoRead(fd, &header, sizeof header);
  sceIoClose(fd);
  if (got != static_cast<s32>(sizeof header)) return kStateFileDamaged;
  const u32 length = imageLength(header);
  if (length == 0 || static_cast<SceOff>(length) != stat.size) return kStateFileDamaged;
  return 0;
}

bool imageReadIsLoadable(s32 bytesRead) {
  if (bytesRead <= 0) return false;
  const auto* header = platform::toPointer<const suspend::ImageHeader>(suspend::kSnapshotAreaAddress);
  const u32 length = imageLength(*header);
  if (length == 0 || length != static_cast<u32>(bytesRead)) return false;
  const u8* image = platform::toPointer<const u8>(suspend::kSnapshotAreaAddress);
  return codec::fastlz_validate(image + header->block1Offset, static_cast<int>(header->block1Length),
                                static_cast<int>(kBlock1ExpandedBytes)) &&
         codec::fastlz_validate(image + header->block2Offset, static_cast<int>(header->block2Length),
                                static_cast<int>(kBlock2ExpandedBytes));
}

}  // namespace ambervale
