// The volume-descriptor build names a disc game's slots from sector 16.
#include <cstring>

#include "engine/engine_state.h"
#include "engine_fixture.h"

namespace engine_test {
namespace {

using VolumeBuild = EngineScenario;

TEST_F(VolumeBuild, TakesTheIdentifierFromTheVolumeDescriptor) {
  model::ConsoleConfig config = defaultConfig();
  config.discFiles["UMD_DATA.BIN"] = {'W', 'R', 'O', 'N', 'G'};
  config.volumeDescriptor.assign(2048, ' ');
  std::memcpy(config.volumeDescriptor.data() + 883, "AB-CD12345", 10);
  boot(config);
  EXPECT_STREQ(ambervale::engineState().gameId, "ABCD12345");
}

}  // namespace
}  // namespace engine_test
