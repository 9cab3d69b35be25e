#include "engine/upper_memory_survey.h"

#include "engine/engine_state.h"
#include "stick/running_origin.h"
#include "engine/staging.h"
#include "stick/state_image.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/optional_imports.h"
#include "platform/records.h"

namespace ambervale {
namespace {

constexpr SceUID kUserPartition = 2;
constexpr SceUID kExtraPartition = 8;
constexpr SceUID kStagingPartition = 9;
constexpr SceUID kMediaEngineSavePartition = 11;
constexpr u32 kBlockStep = kAllocationStep;

constexpr const char* kUmdCacheModule = "sceUmdCache_driver";
constexpr const char* kNetworkModules[] = {
    "sceNet_Library",         "sceNetInet_Library",  "sceNetAdhoc_Library",
    "sceNetAdhocctl_Library", "sceNetApctl_Library", "sceNetAdhocMatching_Library",
};
// Both firmwares' ISO driver cache blocks start with this name.
constexpr char kIsoCacheBlockPrefix[] = "infernoCache";
// Partition 9 as the kernel lays it out when nothing has changed it.
constexpr u32 kUsualStagingPartitionBytes = 24u << 20;

PartitionView viewOf(SceUID id) {
  platform::PartitionInfo info{};
  info.size = sizeof info;
  if (platform::queryMemoryPartitionInfo(id, &info) < 0) return {false, 0, 0};
  return {true, info.startAddress, info.memorySize};
}

bool found(const platform::OptionalImport& import) { return platform::findOptional(import) != 0; }

bool startsWith(const char* text, const char* prefix) {
  for (u32 i = 0; prefix[i] != '\0'; ++i) {
    if (text[i] != prefix[i]) return false;
  }
  return true;
}

// Who holds `address`: nobody, the ISO cache or another block.
bool ownerAt(ConsoleAddress address, RoomEnd* end) {
  SceUID partition = 0;
  SceUID block = 0;
  if (platform::queryMemoryInfo(address, &partition, &block) < 0 || block <= 0) return false;
  platform::MemoryBlockInfo info{};
  info.size = sizeof info;
  *end = RoomEnd::kOtherBlock;
  if (platform::queryMemoryBlockInfo(block, &info) >= 0) {
    info.name[platform::kBlockInfoNameBytes - 1] = '\0';
    if (startsWith(info.name, kIsoCacheBlockPrefix)) *end = RoomEnd::kIsoCache;
  }
  return true;
}

SceUID tryClaim(u32 bytes) {
  return sceKernelAllocPartitionMemory(kStagingPartition, kStagingBlockName, platform::kPlaceAddress, bytes,
                                       platform::toPointer<void>(kSnapshotArea));
}

}  // namespace

void surveyTenants(UpperMemorySurvey* s) {
  s->partition2 = viewOf(kUserPartition);
  s->partition8 = viewOf(kExtraPartition);
  s->partition9 = viewOf(kStagingPartition);
  s->partition11 = viewOf(kMediaEngineSavePartition);
  if (!found(platform::optional::sceKernelQueryMemoryPartitionInfo)) {
    // No partition record to read: partition 9 is taken as the kernel lays it
    // out, and only the fixed-address claims tell what of it is free (with
    // extra RAM on, nothing at the snapshot area is).
    s->partition9 = {true, kSnapshotArea, kUsualStagingPartitionBytes};
  }
  s->titleType = sceKernelInitApitype();
  s->umdCacheLoaded = sceKernelFindModuleByName(kUmdCacheModule) != nullptr;
  s->networkLoaded = false;
  for (const char* name : kNetworkModules) {
    if (sceKernelFindModuleByName(name) != nullptr) s->networkLoaded = true;
  }
  s32 wlan = 0;
  s->wlanUnreadable = !platform::wlanPowerStatus(&wlan);
  s->wlanPowered = !s->wlanUnreadable && wlan == 1;
  s->room = 0;
  s->roomEnd = RoomEnd::kPartitionEnd;
}

SceUID claimRoom(UpperMemorySurvey* s) {
  s->room = 0;
  const PartitionView& p9 = s->partition9;
  if (!p9.present || p9.size == 0 || p9.start != kSnapshotArea) return -1;
  // The queries say who owns an address but not where the next block
  // begins: the largest free segment is tried first (the usual case: the
  // caches sit at the top), then a halving search over fixed-address claims,
  // which succeed exactly while the range is free.
  // Without the free-size query the halving search below finds the room.
  SceSize most = p9.size;
  if (!platform::partitionMaxFreeMemSize(kStagingPartition, &most)) most = p9.size;
  if (most > p9.size) most = p9.size;
  most &= ~(kBlockStep - 1);
  // The allocator may refuse a fixed-address block as large as its segment.
  if (most >= 2 * kBlockStep) most -= kBlockStep;
  if (most > kLongestLoadableFile) most = kLongestLoadableFile;
  SceUID claim = most > 0 ? tryClaim(most) : -1;
  u32 room = claim > 0 ? most : 0;
  if (claim <= 0) {
    u32 low = 0;           // steps known to fit
    u32 high = most / kBlockStep;  // steps known not to fit
    while (high - low > 1) {
      const u32 middle = low + (high - low) / 2;
      const SceUID probe = tryClaim(middle * kBlockStep);
      if (probe > 0) {
        sceKernelFreePartitionMemory(probe);
        low = middle;
      } else {
        high = middle;
      }
    }
    room = low * kBlockStep;
    claim = room > 0 ? tryClaim(room) : -1;
    if (claim <= 0) room = 0;
  }
  s->room = room;
  // The byte after the room, or the one after the last free step the
  // allocator keeps back, names who is in the way.
  s->roomEnd = RoomEnd::kPartitionEnd;
  if (!found(platform::optional::sceKernelQueryMemoryInfo)) {
    // Nobody can be named: a room short of the partition's end is someone's.
    if (room + 2 * kBlockStep < p9.size) s->roomEnd = RoomEnd::kOtherBlock;
    return claim > 0 ? claim : -1;
  }
  for (u32 step = 0; step < 2; ++step) {
    const ConsoleAddress at = kSnapshotArea + room + step * kBlockStep;
    if (at >= p9.start + p9.size || ownerAt(at, &s->roomEnd)) break;
  }
  return claim > 0 ? claim : -1;
}

void runningOrigin(origin::OriginFacts* facts) { origin::gatherRunningOrigin(engineState().gameId, facts); }

}  // namespace ambervale
