// The console's own suspend (the power switch) with the menu and the engine
// loaded runs exactly as without them, whatever else uses the upper memory:
// the same steps, the game going on after the wake-up, no state written and
// nothing of the upper memory touched.
#include <filesystem>
#include <utility>
#include <vector>

#include "model/kernel/kernel_log.h"
#include "model/memory/memory.h"
#include "model/kernel/partitions.h"
#include "model/kernel/power.h"
#include "model/tenants/tenants.h"
#include "model/game/toy_game.h"
#include "platform/memory_map.h"
#include "scenario_fixture.h"

namespace scenario_test {
namespace {

// The name becomes the suffix of the test's name, so it must be unique and hold only letters and
// digits.
struct TenantSet {
  const char* name;
  void (*configure)(model::ConsoleConfig&);
};

const TenantSet kTenantSets[] = {
    {"Nobody", [](model::ConsoleConfig&) {}},
    {"IsoCache", [](model::ConsoleConfig& c) { c.tenants.isoCache = model::IsoCacheStyle::kTwentyMiB; }},
    {"ExtraRam", [](model::ConsoleConfig& c) { c.tenants.extraRam = model::ExtraRam::kUnlocked; }},
    {"PluginBlockAndUmdCache",
     [](model::ConsoleConfig& c) {
       c.tenants.pluginBlocks.push_back({"plugin_heap", 0x100000, platform::kPlaceLow});
       c.tenants.umdCacheModule = true;
     }},
    {"NetworkSession",
     [](model::ConsoleConfig& c) {
       c.tenants.networkModules = {"sceNet_Library", "sceNetAdhocctl_Library"};
       c.tenants.wlanPowered = true;
     }},
};

// What one run leaves to compare: steps holds the events of this sleep alone, in order, and a flag
// stays false until sleepOnce finds its condition met.
struct Sleep {
  std::vector<std::pair<model::PowerEventKind, u32>> steps;
  bool asleepBetween = false;
  bool gameWentOn = false;
  bool upperMemoryKept = false;
  bool stateWritten = false;
  bool engineSpoke = false;
};

class OrdinarySleep : public Scenario, public ::testing::WithParamInterface<TenantSet> {
 protected:
  // Returns a copy, so what the console writes later cannot change the bytes taken before the
  // sleep.
  std::vector<u8> upperMemory() {
    const u8* bytes = console().memory().bytes(platform::kUpperMemory, platform::kUpperMemorySize);
    return {bytes, bytes + platform::kUpperMemorySize};
  }

  // Boots with the same configuration in both runs, so they differ only in whether the menu is
  // started; console() afterwards shows the latest run.
  Sleep sleepOnce(bool withPlugins) {
    model::ConsoleConfig config = core_test::defaultConfig();
    GetParam().configure(config);
    boot(config);
    if (withPlugins) {
      EXPECT_EQ(startMenu(), 0);
    }
    startGame(300'000);
    if (withPlugins) {
      EXPECT_EQ(core().servingRequests, 1);
    }
    // Memory below partition 11 stays as it was: the Media Engine's area
    // is the power service's own to change.
    const std::vector<u8> before = upperMemory();
    // Events logged up to here are left out of the steps, which start at this index.
    const usize first = console().power().events().size();

    Sleep sleep;
    console().power().pressPowerSwitch();
    console().runFor(400'000);
    sleep.asleepBetween = console().power().asleep();
    console().power().pressPowerSwitch();
    console().runFor(400'000);
    // Read only after the wake-up has had 400,000 microseconds, so frames from before the sleep
    // prove nothing. At 16,683 microseconds a frame, the next 300,000 hold about 18, and at least
    // 11 are asked for.
    const u32 frame = console().game().frameCounter();
    console().runFor(300'000);
    sleep.gameWentOn = console().game().frameCounter() > frame + 10;

    const auto& events = console().power().events();
    for (usize i = first; i < events.size(); ++i) sleep.steps.emplace_back(events[i].kind, events[i].code);
    const std::vector<u8> after = upperMemory();
    // An offset of 28 MiB from the start of the upper memory: bytes from there on are copied but
    // not compared.
    constexpr usize kBelowPartition11 = 0x01C00000;
    sleep.upperMemoryKept = std::equal(before.begin(), before.begin() + kBelowPartition11, after.begin());
    const auto folder = hostPath(core_test::kStateDir);
    // directory_iterator throws on a folder that does not exist, so a missing one counts as no
    // state written.
    if (std::filesystem::exists(folder)) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".bin") sleep.stateWritten = true;
      }
    }
    // The whole log text is searched, so a line from the start-up counts as much as one from the
    // sleep.
    sleep.engineSpoke = console().log().text().find("Ambervale: ") != std::string::npos;
    return sleep;
  }
};

TEST_P(OrdinarySleep, RunsAsWithoutTheMenuAndTheEngine) {
  const Sleep alone = sleepOnce(false);
  const Sleep beside = sleepOnce(true);
  // Two empty lists would compare equal, so the run without plugins must have recorded some steps.
  ASSERT_FALSE(alone.steps.empty());
  EXPECT_EQ(beside.steps, alone.steps) << console().power().eventLog();
  EXPECT_TRUE(alone.asleepBetween);
  EXPECT_TRUE(beside.asleepBetween);
  EXPECT_TRUE(beside.gameWentOn);
  EXPECT_TRUE(beside.upperMemoryKept);
  EXPECT_FALSE(beside.stateWritten);
  EXPECT_FALSE(beside.engineSpoke);
  EXPECT_FALSE(console().power().alarm().has_value());
}

INSTANTIATE_TEST_SUITE_P(Tenants, OrdinarySleep, ::testing::ValuesIn(kTenantSets),
                         [](const ::testing::TestParamInfo<TenantSet>& param) { return param.param.name; });

}  // namespace
}  // namespace scenario_test
