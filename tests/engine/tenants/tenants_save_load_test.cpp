// Each user of the upper memory × (save, load): its memory byte for byte as it
// was, the engine's claim clear of it and given back, the game's reads through
// the ISO cache right after, and each refusal's warning with nothing written
// and no suspend.
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "stick/state_warnings.h"
#include "model/kernel/kernel_log.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "model/tenants/tenants.h"
#include "model/game/toy_game.h"
#include "tenants_fixture.h"

namespace engine_test {
namespace {

using namespace ambervale;

constexpr u32 MiB = 1024 * 1024;

// One user of the upper memory and what a save and a load beside it should end in. An outcome of 0
// means the request goes through; any other value is the expected refusal and also picks the
// warning looked for in the log.
struct TenantCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*configure)(model::ConsoleConfig&);
  s32 saveOutcome;
  s32 loadOutcome;
};

// The address is passed only by the kPlaceAddress case, where 0x8A000000 + 600 * 1024 puts the
// block at 0x8A096000; the low and high placements leave it 0.
void plugin(model::ConsoleConfig& c, s32 placement, u32 size, ConsoleAddress at = 0) {
  c.tenants.pluginBlocks.push_back({"plugin_heap", size, placement, at});
}

const TenantCase kCases[] = {
    {"Nobody", [](model::ConsoleConfig&) {}, 0, 0},
    {"IsoCacheEightMiB", [](model::ConsoleConfig& c) { c.tenants.isoCache = model::IsoCacheStyle::kEightMiB; }, 0, 0},
    {"IsoCacheTwentyMiB", [](model::ConsoleConfig& c) { c.tenants.isoCache = model::IsoCacheStyle::kTwentyMiB; }, 0,
     0},
    {"ExtraRamUnlocked", [](model::ConsoleConfig& c) { c.tenants.extraRam = model::ExtraRam::kUnlocked; },
     kOutcomeExtraRam, kOutcomeExtraRam},
    {"ExtraRamPartition8Shrunk",
     [](model::ConsoleConfig& c) { c.tenants.extraRam = model::ExtraRam::kPartition8Shrunk; }, 0, 0},
    {"PluginBlockAtTheBottom", [](model::ConsoleConfig& c) { plugin(c, platform::kPlaceLow, MiB); },
     kOutcomePluginBlocks, kOutcomePluginBlocks},
    {"PluginBlockAtTheTop", [](model::ConsoleConfig& c) { plugin(c, platform::kPlaceHigh, 2 * MiB); }, 0, 0},
    {"PluginBlockLeavingTooLittle",
     [](model::ConsoleConfig& c) { plugin(c, platform::kPlaceAddress, MiB, 0x8A000000 + 600 * 1024); },
     kOutcomePluginBlocks, kOutcomePluginBlocks},
    {"UmdCacheModule", [](model::ConsoleConfig& c) { c.tenants.umdCacheModule = true; }, kOutcomeUmdCache,
     kOutcomeUmdCache},
    {"Homebrew141", [](model::ConsoleConfig& c) { c.titleApplicationType = 0x141; }, kOutcomeHomebrew,
     kOutcomeHomebrew},
    {"NetworkSession",
     [](model::ConsoleConfig& c) {
       // Modules and a powered WLAN together refuse the save, while the load is still expected to
       // work. The next case has modules with the WLAN left alone, and there both go through.
       c.tenants.networkModules = {"sceNet_Library", "sceNetAdhoc_Library"};
       c.tenants.wlanPowered = true;
     },
     kOutcomeNetworkSession, 0},
    {"NetworkModulesWlanOff",
     [](model::ConsoleConfig& c) { c.tenants.networkModules = {"sceNetInet_Library", "sceNetApctl_Library"}; }, 0,
     0},
};

class TenantsSaveLoad : public TenantsScenario, public ::testing::WithParamInterface<TenantCase> {
 protected:
  model::ConsoleConfig configured() {
    model::ConsoleConfig config = defaultConfig();
    GetParam().configure(config);
    return config;
  }
};

TEST_P(TenantsSaveLoad, Save) {
  const TenantCase& c = GetParam();
  bootWith(configured());
  // Read before the snapshot, because reading fills the cache's buffers and would itself show up
  // as a changed tenant.
  ASSERT_TRUE(isoReadsCorrect());
  const auto before = tenantBytes();
  const u32 suspends = console().power().suspendCount();

  hold(kSaveU);
  settle();

  // Compared before the ISO reads below, which may refill the buffers.
  EXPECT_EQ(changedTenants(before), "");
  EXPECT_TRUE(isoReadsCorrect());
  EXPECT_FALSE(claimOverlapsATenant());
  EXPECT_FALSE(claimHeldNow());
  if (c.saveOutcome == 0) {
    EXPECT_TRUE(fileExists(statePath('u')));
    // Exactly one sighting: the claim was in place at one power call of the save.
    EXPECT_EQ(claimsSeen().size(), 1u);
    // A save that goes through must not warn at all, so the bare prefix is searched for.
    EXPECT_EQ(console().log().text().find("Ambervale: "), std::string::npos) << console().log().text();
  } else {
    EXPECT_FALSE(fileExists(statePath('u')));
    EXPECT_TRUE(logHasWarning(c.saveOutcome)) << console().log().text();
    EXPECT_EQ(engineState().staging.lastRefusal, c.saveOutcome);
    // Refused before the suspend, unless the room was found too small only
    // by the compressor.
    if (c.saveOutcome != kOutcomePluginBlocks || claimsSeen().empty()) {
      EXPECT_EQ(console().power().suspendCount(), suspends);
    }
  }
}

TEST_P(TenantsSaveLoad, Load) {
  const TenantCase& c = GetParam();
  bootWith(configured());
  // Chosen by the load's outcome, not the save's: NetworkSession refuses a save but allows a load,
  // so it still needs a real state.
  const bool realState = c.loadOutcome == 0;
  if (realState) {
    // A state saved here, beside the same tenants (the WLAN off for it).
    const bool wlan = console().tenants().wlanPowered();
    // Off only while the state is made, as the save would otherwise be refused; the case's own
    // setting is back before the load under test.
    console().tenants().setWlanPowered(false);
    hold(kSaveU);
    settle();
    ASSERT_TRUE(fileExists(statePath('u'))) << console().log().text();
    console().tenants().setWlanPowered(wlan);
    settle(500'000);
  } else {
    // The cases that refuse a load refuse a save as well, so no real state can be made beside
    // them. No origin is recorded, which keeps a differing origin from being the reason for the
    // refusal.
    writeMadeUpState(statePath('u'), nullptr);
  }
  ASSERT_TRUE(isoReadsCorrect());
  const auto before = tenantBytes();
  const u32 suspends = console().power().suspendCount();
  const u32 frameBefore = console().game().frameCounter();
  // Drops what the preparing save logged, so the warning checks below see the load alone.
  console().log().clear();
  // Drops the preparing save's claim for the same reason: the overlap check must judge the load's.
  claims_.clear();

  hold(kLoadU);
  settle();

  EXPECT_EQ(changedTenants(before), "");
  EXPECT_TRUE(isoReadsCorrect());
  EXPECT_FALSE(claimOverlapsATenant());
  EXPECT_FALSE(claimHeldNow());
  // This word tells a restore from a refusal, whatever the log says.
  const bool restored = console().memory().read32(0x8a000008) == suspend::kMarkerRestored;
  if (c.loadOutcome == 0) {
    EXPECT_TRUE(restored);
    // A restore rewinds the counter, and the margin leaves room for frames run since: with 200
    // before the load, it must end below 210.
    EXPECT_LT(console().game().frameCounter(), frameBefore + 10);  // back at the saved moment
    EXPECT_EQ(console().log().text().find("Ambervale: "), std::string::npos) << console().log().text();
  } else {
    EXPECT_FALSE(restored);
    EXPECT_EQ(console().power().suspendCount(), suspends);
    EXPECT_TRUE(logHasWarning(c.loadOutcome)) << console().log().text();
    // After a refusal the game was not rewound and has kept running.
    EXPECT_GT(console().game().frameCounter(), frameBefore);
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tenants, TenantsSaveLoad, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TenantCase>& param) { return param.param.name; });

}  // namespace
}  // namespace engine_test
