// The upper memory's tenants as the console model sets them up, and the
// kernel's partition and block queries that show them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/console.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/partitions.h"
#include "model/tenants/tenants.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace {

using model::BlockInfo;

// Starts from the default configuration and lets the caller change only what its test is about.
// The parameter is a plain function pointer, so a lambda passed here can't capture anything.
model::ConsoleConfig with(void (*configure)(model::ConsoleConfig&)) {
  model::ConsoleConfig c;
  configure(c);
  return c;
}

// The kernel's return code goes out through `result`, the record comes back by value. The record
// starts zeroed and must carry its own size before the call: the query is refused for a record
// that claims 8 bytes, as the last test shows.
platform::PartitionInfo query(SceUID id, s32* result) {
  platform::PartitionInfo info{};
  info.size = sizeof info;
  *result = sceKernelQueryMemoryPartitionInfo(id, &info);
  return info;
}

// Looks an address up in two steps, first to the id of the block that holds it, then from the id
// to the block's name. An empty string therefore means that no block covers the address, which the
// tests use to show that memory is free.
std::string blockNameAt(ConsoleAddress address) {
  SceUID partition = -1;
  SceUID block = -1;
  EXPECT_EQ(sceKernelQueryMemoryInfo(address, &partition, &block), 0);
  // An address outside every block is still answered with success and block id 0, so this is no
  // failure, but there is no record to ask for.
  if (block <= 0) return "";
  platform::MemoryBlockInfo info{};
  info.size = sizeof info;
  EXPECT_EQ(sceKernelQueryMemoryBlockInfo(block, &info), 0);
  return info.name;
}

// Both styles end where partition 9 ends: 0x8B000000 + 0x00800000 and 0x8A400000 + 0x01400000 are
// both 0x8B800000. The index lies directly below the data, 0x900 bytes for the 8 MiB style and
// 0x1100 for the 20 MiB one.
TEST(Tenants, BothIsoCacheStylesSitAtTheTopOfPartition9) {
  struct Style {
    model::IsoCacheStyle style;
    ConsoleAddress index;
    ConsoleAddress data;
    u32 dataBytes;
  };
  for (const Style s : {Style{model::IsoCacheStyle::kEightMiB, 0x8AFFF700, 0x8B000000, 8u << 20},
                        Style{model::IsoCacheStyle::kTwentyMiB, 0x8A3FEF00, 0x8A400000, 20u << 20}}) {
    model::ConsoleConfig config;
    config.tenants.isoCache = s.style;
    model::Console console(config);
    model::IsoCache* cache = console.tenants().isoCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->indexAddress(), s.index);
    EXPECT_EQ(cache->dataAddress(), s.data);
    EXPECT_EQ(cache->dataBytes(), s.dataBytes);
    EXPECT_EQ(cache->dataAddress() + cache->dataBytes(), 0x8B800000u);
    EXPECT_EQ(blockNameAt(s.index), "infernoCacheCtl");
    // An address inside the block, not its start, must find the block too.
    EXPECT_EQ(blockNameAt(s.data + 0x1234), "infernoCache");
    // The start of partition 9 lies below both styles' index, so it stays free.
    EXPECT_EQ(blockNameAt(0x8A000000), "");
    EXPECT_EQ(console.tenants().blocks().size(), 2u);
  }
}

TEST(Tenants, TheIsoCacheServesReadsFromItsBuffersAndShowsDamage) {
  model::ConsoleConfig config;
  config.tenants.isoCache = model::IsoCacheStyle::kEightMiB;
  model::Console console(config);
  model::IsoCache& cache = *console.tenants().isoCache();
  std::vector<u8> got(100);
  ASSERT_TRUE(cache.read(0x20000, got.data(), 100));
  // The same range again: the first read misses and fills a buffer, this one is served from it,
  // hence one miss and one hit.
  ASSERT_TRUE(cache.read(0x20000, got.data(), 100));
  EXPECT_EQ(cache.misses(), 1u);
  EXPECT_EQ(cache.hits(), 1u);
  EXPECT_EQ(got[7], model::IsoCache::discByte(0x20007));

  // A buffer written over: the game reads wrong data.
  const u32 buffer = console.memory().read32(cache.indexAddress() + 0x100 + 4);
  // Inverting all bits makes the byte certain to differ from the disc's. The read after it still
  // succeeds, because the cache hands out what its buffer holds without comparing it with the
  // disc.
  console.memory().write8(buffer + 7, static_cast<u8>(~got[7]));
  ASSERT_TRUE(cache.read(0x20000, got.data(), 100));
  EXPECT_NE(got[7], model::IsoCache::discByte(0x20007));

  // The index written over: the driver copies from where it now points.
  console.memory().write32(cache.indexAddress() + 0x100 + 4, 0x8A000000);
  // The index entry now points at 0x8A000000, which belongs to no block in this setup, and the
  // read reports failure.
  EXPECT_FALSE(cache.read(0x20000, got.data(), 100));
}

TEST(Tenants, ExtraRamReshapesPartitions2And8And9) {
  {
    model::Console console(with([](model::ConsoleConfig& c) { c.tenants.extraRam = model::ExtraRam::kUnlocked; }));
    s32 result = 0;
    const auto p2 = query(2, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(p2.startAddress, 0x88800000u);
    // The mask drops the top address bits, leaving 0x08800000. With the end at 0x0BB00000,
    // partition 2 is 0x03300000 bytes and reaches right up to partition 8.
    EXPECT_EQ((p2.startAddress & 0x1fffffff) + p2.memorySize, 0x0BB00000u);
    const auto p8 = query(8, &result);
    EXPECT_EQ(p8.startAddress, 0x8BB00000u);
    EXPECT_EQ(p8.memorySize, 0x00100000u);
    const auto p9 = query(9, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(p9.startAddress, 0x8BB00000u);
    // Partition 9 still exists and answers with success, but it is empty and sits at partition 8's
    // start.
    EXPECT_EQ(p9.memorySize, 0u);
  }
  {
    model::Console console(
        with([](model::ConsoleConfig& c) { c.tenants.extraRam = model::ExtraRam::kPartition8Shrunk; }));
    s32 result = 0;
    EXPECT_EQ(query(8, &result).startAddress, 0x8BB00000u);
    EXPECT_EQ(query(9, &result).memorySize, 0x01800000u);
    // Partitions 2 and 9 keep 0x01800000 bytes each: 0x88800000 to 0x8A000000, then on to
    // 0x8B800000.
    EXPECT_EQ(query(2, &result).memorySize, 0x01800000u);
    // 0x8B800000 up to partition 8 belongs to no partition now.
    SceUID partition = -1;
    SceUID block = -1;
    // Both outputs start at -1, so the zeros below prove that the query wrote them.
    sceKernelQueryMemoryInfo(0x8B900000, &partition, &block);
    EXPECT_EQ(partition, 0);
    EXPECT_EQ(block, 0);
  }
}

TEST(Tenants, PluginBlocksModulesAndTheWlan) {
  model::ConsoleConfig config;
  config.tenants.pluginBlocks = {{"plugin_low", 0x10000, platform::kPlaceLow},
                                 {"plugin_high", 0x20000, platform::kPlaceHigh},
                                 {"plugin_at", 0x1000, platform::kPlaceAddress, 0x8A100000}};
  config.tenants.umdCacheModule = true;
  config.tenants.networkModules = {"sceNetAdhocMatching_Library"};
  model::Console console(config);
  // Each block is probed at an edge: the low one at the partition's first byte, the high one at
  // its last, and the fixed one at 0x8A100000 + 0x1000 - 1.
  EXPECT_EQ(blockNameAt(0x8A000000), "plugin_low");
  EXPECT_EQ(blockNameAt(0x8B7FFFFF), "plugin_high");
  EXPECT_EQ(blockNameAt(0x8A100FFF), "plugin_at");
  // Only the plugin blocks are listed; the modules configured above add none.
  EXPECT_EQ(console.tenants().blocks().size(), 3u);
  EXPECT_NE(sceKernelFindModuleByName("sceUmdCache_driver"), nullptr);
  EXPECT_NE(sceKernelFindModuleByName("sceNetAdhocMatching_Library"), nullptr);
  // Listing one network module doesn't bring in another.
  EXPECT_EQ(sceKernelFindModuleByName("sceNet_Library"), nullptr);
  EXPECT_EQ(sceSysconGetWlanPowerStatus(), 0);
  console.tenants().setWlanPowered(true);
  EXPECT_EQ(sceSysconGetWlanPowerStatus(), 1);
}

TEST(PartitionQueries, RefuseWhatTheConsoleRefuses) {
  model::Console console;
  s32 result = 0;
  query(3, &result);
  EXPECT_LT(result, 0);  // no such partition
  platform::PartitionInfo small{};
  small.size = 8;
  // A record too small for the answer is refused, even for a partition that exists.
  EXPECT_LT(sceKernelQueryMemoryPartitionInfo(9, &small), 0);
  platform::MemoryBlockInfo info{};
  info.size = sizeof info;
  EXPECT_LT(sceKernelQueryMemoryBlockInfo(0x1234, &info), 0);
  EXPECT_EQ(sceKernelPartitionMaxFreeMemSize(9), 0x01800000u);

  // A fixed-address block as large as its free segment is refused; one step
  // smaller is not.
  EXPECT_LT(sceKernelAllocPartitionMemory(9, "whole", platform::kPlaceAddress, 0x01800000,
                                          reinterpret_cast<void*>(0x8A000000)),
            0);
  // The size is 0x017FFF00, one 256-byte step below the whole partition, which the query above
  // showed to be free.
  const SceUID most = sceKernelAllocPartitionMemory(9, "most", platform::kPlaceAddress, 0x01800000 - 256,
                                                    reinterpret_cast<void*>(0x8A000000));
  EXPECT_GT(most, 0);
  EXPECT_EQ(blockNameAt(0x8A000000), "most");
  EXPECT_EQ(sceKernelFreePartitionMemory(most), 0);
}

}  // namespace
