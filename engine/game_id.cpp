// The game identifier that names a game's own slots, taken when the game's
// "sceKernelLibrary" starts: from the disc (two ways, one per engine build) or
// from the folder of a game started from the memory stick.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace ambervale {
namespace {

constexpr char kGameLibraryModule[] = "sceKernelLibrary";

// Asks the disc driver for the address of the disc's primary volume descriptor.
constexpr u32 kDevctlGetVolumeDescriptor = 0x01E28035;
constexpr u32 kSectorBytes = 2048;
// ISO 9660: the primary volume descriptor is sector 16; the game's identifier
// (as "ABCD-12345") is in its application-use bytes 883 to 892.
constexpr s32 kVolumeDescriptorSector = 16;
constexpr u32 kDescriptorIdOffset = 883;
constexpr u32 kDescriptorIdLength = 10;
constexpr s32 kKernelPartition = 1;

// UMD_DATA.BIN starts with the identifier, "ABCD-12345".
constexpr char kUmdDataPath[] = "disc0:/UMD_DATA.BIN";
constexpr u32 kUmdDataIdLength = 10;
constexpr u32 kUmdDataDashIndex = 4;
constexpr SceMode kUmdDataOpenMode = 0x1ff;

// A folder name names the game when it was started from the memory stick.
constexpr u32 kBootFolderMaxLength = 9;

void copyWithoutDashes(char* gameId, const char* source, u32 length) {
  u32 out = 0;
  for (u32 i = 0; i < length; ++i) {
    if (source[i] != '-') gameId[out++] = source[i];
  }
  gameId[out] = 0;
}

}  // namespace

void deriveGameIdFromVolumeDescriptor(char* gameId) {
  u32 descriptorAddress = 0;
  SceUID block = -1;
  const char* descriptor = nullptr;
  if (sceIoDevctl("umd0:", kDevctlGetVolumeDescriptor, nullptr, 0, &descriptorAddress, 4) >= 0) {
    if (descriptorAddress != 0) descriptor = platform::toPointer<const char>(descriptorAddress);
  } else {
    block = sceKernelAllocPartitionMemory(kKernelPartition, "PVD", platform::kPlaceLow, kSectorBytes, nullptr);
    if (block <= 0) return;
    char* buffer = static_cast<char*>(sceKernelGetBlockHeadAddr(block));
    const SceUID fd = sceIoOpen("umd0:", platform::kIoReadOnly, 0);
    if (fd > 0) {
      sceIoLseek(fd, kVolumeDescriptorSector, platform::kIoSeekSet);
      sceIoRead(fd, buffer, 1);  // counted in sectors on this device
      sceIoClose(fd);
      descriptor = buffer;
    }
  }
  if (descriptor != nullptr) copyWithoutDashes(gameId, descriptor + kDescriptorIdOffset, kDescriptorIdLength);
  if (block > 0) sceKernelFreePartitionMemory(block);
}

void deriveGameIdFromUmdData(char* gameId) {
  const SceUID fd = sceIoOpen(kUmdDataPath, platform::kIoReadOnly, kUmdDataOpenMode);
  if (fd < 0) return;
  char id[kUmdDataIdLength + 1] = {};
  sceIoRead(fd, id, kUmdDataIdLength);
  id[kUmdDataIdLength] = 0;
  sceIoClose(fd);
  strcpy(gameId, id);
  if (gameId[kUmdDataDashIndex] == '-') {
    for (u32 i = kUmdDataDashIndex; gameId[i] != 0; ++i) gameId[i] = gameId[i + 1];
  }
}

void deriveGameIdFromBootPath(char* gameId) {
  // The boot file as module_start kept it.
  char* path = engineState().init.fileName;
  if (path[0] == '\0') return;
  char* slash = strrchr(path, '/');
  if (slash == nullptr) return;
  // The path is cut at its last '/' while the folder name is taken, then mended.
  *slash = 0;
  const char* folderSlash = strrchr(path, '/');
  const char* folder = folderSlash != nullptr ? folderSlash + 1 : path;
  u32 i = 0;
  for (; i < kBootFolderMaxLength && folder[i] != 0; ++i) gameId[i] = folder[i];
  gameId[i] = 0;
  *slash = '/';
}

int OnModuleStart(platform::ModuleRecord* record) {
  EngineState& state = engineState();
  if (record != nullptr && strcmp(record->name, kGameLibraryModule) == 0) DeriveGameId();
  if (state.previousStartHandler != 0) {
    return static_cast<int>(platform::callCode(state.previousStartHandler, record));
  }
  return 0;
}

}  // namespace ambervale
