/*
 * Sets up the upper memory's other users in one pass of the constructor, driven by the console's
 * configuration. Partitions are reshaped first, then the ISO cache and the plug-in blocks are
 * allocated, and the resulting blocks of partition 9 are listed. Module records come last. The
 * order matters because allocations must see the final partition layout.
 */
#include "model/tenants/tenants.h"

#include <cstdint>

#include "model/console.h"
#include "model/fail.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "platform/records.h"

namespace model {
namespace {

// Extra RAM: partition 8 first shrinks to its top 1 MiB; once unlocked the
// game's partition 2 reaches up to physical 0x0BB00000 and partition 9 is
// left empty where partition 8 begins.
constexpr ConsoleAddress kShrunkPartition8 = 0x8BB00000;
constexpr u32 kShrunkPartition8Size = 0x00100000;
constexpr ConsoleAddress kGrownUserEnd = 0x8BB00000;

}  // namespace

Tenants::Tenants(Console& console) : console_(console), wlanPowered_(console.config().tenants.wlanPowered) {
  const TenantsConfig& config = console.config().tenants;
  Partitions& partitions = console.partitions();
  if (config.extraRam != ExtraRam::kOff) applyExtraRam(config.extraRam);
  if (config.isoCache != IsoCacheStyle::kNone) {
    isoCache_ = std::make_unique<IsoCache>(console, config.isoCache);
  }
  u32 seed = 0x51a7e000;
  for (const PluginBlock& plugin : config.pluginBlocks) {
    // Carries a console address as a plain number in a pointer parameter; it must not be
    // dereferenced on the host.
    void* at = reinterpret_cast<void*>(static_cast<uintptr_t>(plugin.address));
    const SceUID id = partitions.allocate(kPartitionExtraKernel2, plugin.name.c_str(), plugin.placement, plugin.size, at);
    if (id < 0) fail("plug-in block " + plugin.name + " does not fit partition 9");
    const BlockInfo block = *partitions.block(id);
    Memory& memory = console.memory();
    // Gives each word a value tied to its block and offset, so stray writes show. In the first
    // block the words at 0 and 4 are 0x51a7e000 and 0x55a7e64c; the next block's seed is
    // 0x51a7f111.
    for (u32 i = 0; i < block.size; i += 4) memory.write32(block.address + i, seed ^ (i * 0x01000193u));
    seed += 0x1111;
  }
  // Taken once, after the cache and plug-ins have allocated; blocks added to partition 9 later do
  // not appear in the list.
  for (const BlockInfo& block : partitions.blocks()) {
    if (block.partition == kPartitionExtraKernel2) blocks_.push_back(block);
  }
  if (config.umdCacheModule) loadModule(kUmdCacheModule);
  for (const std::string& name : config.networkModules) loadModule(name.c_str());
}

Tenants::~Tenants() = default;

void Tenants::applyExtraRam(ExtraRam setting) {
  Partitions& partitions = console_.partitions();
  partitions.reshape(kPartitionExtra, kShrunkPartition8, kShrunkPartition8Size);
  if (setting != ExtraRam::kUnlocked) return;
  const auto user = partitions.extent(kPartitionUser);
  // Keeps the start and moves only the end: from 0x88800000 the size becomes 0x03300000, or 51
  // MiB.
  partitions.reshape(kPartitionUser, user->first, kGrownUserEnd - user->first);
  partitions.reshape(kPartitionExtraKernel2, kGrownUserEnd, 0);
}

void Tenants::loadModule(const char* name) {
  ModuleDescription module;
  module.name = name;
  module.textSize = 0x100;
  console_.modules().create(module);
}

}  // namespace model
