// Who else uses the upper memory while the game runs, as a test or the demo
// sets it up before the console boots.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace model {

// The ISO driver's sector cache, on by default in both custom firmwares; each
// allocates it from the top of partition 9 in its own way.
enum class IsoCacheStyle {
  kNone,
  kEightMiB,   // 128 buffers of 64 KiB, its index just below (about 0x8AFFF700 up)
  kTwentyMiB,  // 256 buffers of 80 KiB, its index just below (about 0x8A3FEF00 up)
};

// "Force extra RAM" (or a homebrew's MEMSIZE).
enum class ExtraRam {
  kOff,
  kPartition8Shrunk,  // partition 8 down to 1 MiB at 0x8BB00000, nothing more yet
  kUnlocked,          // and partition 2 grown over the upper memory, partition 9 of size 0
};

// A plug-in's block in partition 9, as a newer firmware line allocates user
// plug-ins' memory there while they load.
struct PluginBlock {
  std::string name;
  u32 size;
  s32 placement;  // platform::kPlaceLow, kPlaceHigh, kPlaceAddress
  ConsoleAddress address = 0;  // for kPlaceAddress
};

struct TenantsConfig {
  IsoCacheStyle isoCache = IsoCacheStyle::kNone;
  ExtraRam extraRam = ExtraRam::kOff;
  std::vector<PluginBlock> pluginBlocks;
  // The console's own "sceUmdCache_driver" loaded.
  bool umdCacheModule = false;
  // Network library modules the game has loaded ("sceNet_Library", ...).
  std::vector<std::string> networkModules;
  bool wlanPowered = false;
  // The syscon's HR wake-up flag: what 6.35/6.39's translated WLAN call
  // reads, as the documentation project names that NID.
  bool hrWakeupStatus = false;
};

}  // namespace model
