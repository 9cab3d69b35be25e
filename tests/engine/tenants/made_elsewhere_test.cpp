// A load whose origin record differs from the running console is refused
// before any suspend, with lines that say what differs; a state without the
// record loads as before.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine_state.h"
#include "stick/state_warnings.h"
#include "model/kernel/kernel_log.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "tenants_fixture.h"

namespace engine_test {
namespace {

using namespace ambervale;

struct Difference {
  const char* name;
  void (*recorded)(origin::OriginFacts&);
  const char* warning;
};

const Difference kDifferences[] = {
    {"SystemVersion", [](origin::OriginFacts& f) { f.systemVersion = 0x06060010; },
     "Ambervale: made on 6.60, this console runs 6.61\n"},
    {"Model", [](origin::OriginFacts& f) { f.model = 3; },
     "Ambervale: made on a 4g console, this console is a 2g\n"},
    {"Game", [](origin::OriginFacts& f) { std::strcpy(f.gameId, "NPJH50017"); },
     "Ambervale: made in NPJH50017, this game is ABCD12345\n"},
    {"Partition8", [](origin::OriginFacts& f) { f.partitions[1] = {0x8BB00000, 0x00100000}; },
     "Ambervale: made: p.8 1024K at 8BB00000, here: p.8 4096K at 8B800000\n"},
    {"Partition11", [](origin::OriginFacts& f) { f.partitions[3] = {0, 0}; },
     "Ambervale: made: p.11 0K at 00000000, here: p.11 4096K at 8BC00000\n"},
};

class MadeElsewhere : public TenantsScenario, public ::testing::WithParamInterface<Difference> {};

TEST_P(MadeElsewhere, IsRefusedWithWhatDiffers) {
  model::ConsoleConfig config = defaultConfig();
  config.systemVersion = 0x06060110;  // 6.61
  bootWith(config);
  origin::OriginFacts recorded = runningOrigin();
  GetParam().recorded(recorded);
  writeMadeUpState(statePath('u'), &recorded);
  const u32 suspends = console().power().suspendCount();

  hold(kLoadU);
  settle(1'000'000);

  EXPECT_TRUE(logHas(GetParam().warning)) << console().log().text();
  EXPECT_EQ(engineState().staging.lastRefusal, kOutcomeMadeElsewhere);
  EXPECT_EQ(console().power().suspendCount(), suspends);
  EXPECT_FALSE(claimHeldNow());
}

INSTANTIATE_TEST_SUITE_P(Origins, MadeElsewhere, ::testing::ValuesIn(kDifferences),
                         [](const ::testing::TestParamInfo<Difference>& param) { return param.param.name; });

// A saved state carries this console's record; the same file without it (as
// an older engine wrote it) loads as before.
TEST_F(TenantsScenario, ARecordOfThisConsoleAndNoRecordBothLoad) {
  bootWith(defaultConfig());
  hold(kSaveU);
  settle();
  std::vector<u8> file = readHostFile(statePath('u'));
  ASSERT_GE(file.size(), sizeof(StateImage));
  StateImage header{};
  std::memcpy(&header, file.data(), sizeof header);
  origin::OriginFacts recorded{};
  ASSERT_TRUE(origin::readRecord(header.origin, &recorded));
  EXPECT_EQ(origin::firstDifference(recorded, runningOrigin()), origin::Difference::kNone);

  // Without the record (and so without the checksum that covers it).
  std::memset(header.checksum, 0, sizeof header.checksum);
  std::memset(header.origin, 0, sizeof header.origin);
  std::memcpy(file.data(), &header, sizeof header);
  writeHostFile(statePath('d'), file);
  hold(platform::kButtonLTrigger | platform::kButtonDown);
  settle();
  EXPECT_EQ(console().memory().read32(0x8a000008), suspend::kMarkerRestored) << console().log().text();
  EXPECT_EQ(console().log().text().find("Ambervale: "), std::string::npos) << console().log().text();
}

}  // namespace
}  // namespace engine_test
