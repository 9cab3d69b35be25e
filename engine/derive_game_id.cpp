// The one difference between the two builds of the engine: where a disc
// game's identifier is read from. The rest of the rule is the system's one
// game-identifier rule, which the menu compiles too.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "stick/game_id_rule.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {

#if !defined(AMBERVALE_GAME_ID_FROM_UMD_DATA)
namespace {

// Asks the disc driver for the address of the disc's primary volume descriptor.
constexpr u32 kDevctlGetVolumeDescriptor = 0x01E28035;
constexpr u32 kSectorBytes = 2048;
// ISO 9660: the primary volume descriptor is sector 16; the game's identifier
// (as "ABCD-12345") is in its application-use bytes 883 to 892.
constexpr s32 kVolumeDescriptorSector = 16;
constexpr u32 kDescriptorIdOffset = 883;
// umd0: counts reads in sectors.
constexpr SceSize kOneSector = 1;
constexpr s32 kKernelPartition = 1;

}  // namespace

void readVolumeDescriptorId(char* gameId) {
  gameId[0] = 0;
  u32 descriptorAddress = 0;
  if (sceIoDevctl("umd0:", kDevctlGetVolumeDescriptor, nullptr, 0, &descriptorAddress, 4) >= 0) {
    if (descriptorAddress == 0) return;
    game_id::takeDescriptorId(platform::toPointer<const char>(descriptorAddress) + kDescriptorIdOffset, gameId);
    return;
  }
  const SceUID block = sceKernelAllocPartitionMemory(kKernelPartition, "PVD", platform::kPlaceLow, kSectorBytes, nullptr);
  if (block <= 0) return;
  char* buffer = static_cast<char*>(sceKernelGetBlockHeadAddr(block));
  const SceUID fd = sceIoOpen("umd0:", platform::kIoReadOnly, 0);
  if (fd > 0) {
    // A sector that was not read holds nothing of this disc.
    const bool sought = sceIoLseek(fd, kVolumeDescriptorSector, platform::kIoSeekSet) == kVolumeDescriptorSector;
    const bool read = sought && sceIoRead(fd, buffer, kOneSector) == static_cast<s32>(kOneSector);
    sceIoClose(fd);
    if (read) game_id::takeDescriptorId(buffer + kDescriptorIdOffset, gameId);
  }
  sceKernelFreePartitionMemory(block);
}
#endif

void DeriveGameId() {
#if defined(AMBERVALE_GAME_ID_FROM_UMD_DATA)
  constexpr game_id::DiscReader kReadDisc = &game_id::readUmdData;
#else
  constexpr game_id::DiscReader kReadDisc = &readVolumeDescriptorId;
#endif
  // The boot source and file as module_start kept them.
  EngineState& state = engineState();
  game_id::deriveGameId(state.init.bootFrom, state.init.fileName, kReadDisc, state.gameId);
}

}  // namespace ambervale
