// The tenants room: the upper memory's other users as the console has them.
//
// The upper memory's other users while the game runs: the ISO driver's cache,
// the extra-RAM layouts, plug-ins' blocks, the console's UMD cache module, the
// game's network modules and the WLAN's power. Set up from the console's
// configuration at boot, before any plug-in starts; the kernel's partition
// services and sceSysconGetWlanPowerStatus answer from what is here.
#pragma once
#include <memory>
#include <vector>

#include "model/kernel/partitions.h"
#include "model/tenants/iso_cache.h"
#include "platform/types.h"

namespace model {

class Console;

// The network library modules a game may load; present only means loaded.
inline constexpr const char* kNetworkModules[] = {
    "sceNet_Library",         "sceNetInet_Library",         "sceNetAdhoc_Library",
    "sceNetAdhocctl_Library", "sceNetApctl_Library", "sceNetAdhocMatching_Library",
};
inline constexpr char kUmdCacheModule[] = "sceUmdCache_driver";

// The syscon's HR wake-up status (no module imports it: the firmware's
// resolver reaches it on 6.35/6.39 for the WLAN status's classic NID).
s32 sysconGetHrWakeupStatus();

class Tenants {
 public:
  explicit Tenants(Console& console);
  ~Tenants();

  IsoCache* isoCache() { return isoCache_.get(); }
  // Every block a tenant owns in the upper memory, with its bytes' content
  // set at boot (the cache's as it fills).
  const std::vector<BlockInfo>& blocks() const { return blocks_; }

  bool wlanPowered() const { return wlanPowered_; }
  void setWlanPowered(bool on) { wlanPowered_ = on; }

 private:
  void applyExtraRam(ExtraRam setting);
  void loadModule(const char* name);

  Console& console_;
  std::unique_ptr<IsoCache> isoCache_;
  std::vector<BlockInfo> blocks_;
  bool wlanPowered_;
};

}  // namespace model
