// The engine where the firmware cannot give it an optional call: the network
// check reads the WLAN by the running version's native NID, and where no NID
// can be trusted (6.35/6.39) a save beside the network modules is refused
// with its own warning, never allowed or blocked in silence; without the
// upper-memory queries a save and a load still stage and give their room back.
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "stick/state_warnings.h"
#include "model/kernel/kernel_log.h"
#include "model/kernel/power.h"
#include "tenants_fixture.h"

namespace engine_test {
namespace {

using namespace ambervale;
using model::firmware::CustomFirmware;

struct NetworkCase {
  const char* name;
  s32 version;
  CustomFirmware firmware;
  bool wlanPowered;
  bool hrWakeupStatus;  // what 6.3x's translated WLAN call would read
  s32 saveOutcome;
};

const NetworkCase kNetworkCases[] = {
    // 6.20's resolvers leave the classic NID unlinked; its native reads the WLAN.
    {"On620ProTheWlanOnRefuses", 0x06020010, CustomFirmware::kPro, true, false, kOutcomeNetworkSession},
    {"On620MeTheWlanOffSaves", 0x06020010, CustomFirmware::kMe, false, false, 0},
    // 6.35/6.39: the translated call would read the HR wake-up flag.
    {"On635ProTheWlanOffIsNotTakenForOn", 0x06030510, CustomFirmware::kPro, false, true, kOutcomeNetworkUnknown},
    {"On639MeTheWlanOnIsNotTakenForOff", 0x06030910, CustomFirmware::kMe, true, false, kOutcomeNetworkUnknown},
    {"On550TheWlanOnRefuses", 0x05050010, CustomFirmware::kFiveXx, true, false, kOutcomeNetworkSession},
    {"On661ArkTheWlanOffSaves", 0x06060110, CustomFirmware::kArk4, false, true, 0},
};

class NetworkCheck : public TenantsScenario, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(NetworkCheck, ASaveBesideTheNetworkModules) {
  const NetworkCase& c = GetParam();
  model::ConsoleConfig config = defaultConfig();
  config.systemVersion = c.version;
  config.customFirmware = c.firmware;
  config.tenants.networkModules = {"sceNet_Library", "sceNetAdhoc_Library"};
  config.tenants.wlanPowered = c.wlanPowered;
  config.tenants.hrWakeupStatus = c.hrWakeupStatus;
  bootWith(config);
  const u32 suspends = console().power().suspendCount();
  hold(kSaveU);
  settle();
  EXPECT_EQ(engineState().staging.lastRefusal, c.saveOutcome) << console().log().text();
  EXPECT_EQ(fileExists(statePath('u')), c.saveOutcome == 0);
  if (c.saveOutcome != 0) {
    EXPECT_TRUE(logHasWarning(c.saveOutcome)) << console().log().text();
    EXPECT_EQ(console().power().suspendCount(), suspends);
    EXPECT_FALSE(claimHeldNow());
  }
}

INSTANTIATE_TEST_SUITE_P(Firmwares, NetworkCheck, ::testing::ValuesIn(kNetworkCases),
                         [](const ::testing::TestParamInfo<NetworkCase>& param) { return param.param.name; });

void withoutUpperMemoryQueries(model::ConsoleConfig& config) {
  for (const u32 nid : {0x55A40B2Cu, 0xE6581468u, 0x2A3E5280u, 0x82CCA14Fu}) {
    config.absentFunctions.push_back({"SysMemForKernel", nid});
  }
}

TEST_F(TenantsScenario, WithoutTheUpperMemoryQueriesASaveAndALoadStillStage) {
  model::ConsoleConfig config = defaultConfig();
  withoutUpperMemoryQueries(config);
  bootWith(config);
  hold(kSaveU);
  settle();
  ASSERT_TRUE(fileExists(statePath('u'))) << console().log().text();
  EXPECT_FALSE(claimHeldNow()) << "given back by its id";
  // A second save finds its room again.
  hold(kSaveU);
  settle();
  EXPECT_EQ(engineState().staging.lastRefusal, 0) << console().log().text();
  EXPECT_FALSE(claimHeldNow());
  // A load stages too. (After the restore the console's records are the
  // save's, whose claim the kept id names; the model keeps its allocations
  // across a restore, so what is held after it is not the console's.)
  hold(kLoadU);
  settle();
  EXPECT_EQ(engineState().staging.lastRefusal, 0) << console().log().text();
  EXPECT_EQ(claimsSeen().size(), 3u);
}

TEST_F(TenantsScenario, WithoutTheUpperMemoryQueriesABlockInTheWayIsStillRefused) {
  model::ConsoleConfig config = defaultConfig();
  withoutUpperMemoryQueries(config);
  config.tenants.pluginBlocks.push_back({"plugin_heap", 1024 * 1024, platform::kPlaceLow, 0});
  bootWith(config);
  hold(kSaveU);
  settle();
  EXPECT_EQ(engineState().staging.lastRefusal, kOutcomePluginBlocks) << console().log().text();
  EXPECT_FALSE(fileExists(statePath('u')));
}

}  // namespace
}  // namespace engine_test
