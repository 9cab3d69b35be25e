// The volume-descriptor build names a disc game's slots from sector 16.
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine_fixture.h"
#include "model/io/io.h"

namespace engine_test {
namespace {

using VolumeBuild = EngineScenario;

std::vector<u8> descriptorWithId(const std::string& id) {
  std::vector<u8> sector(2048, ' ');
  std::memcpy(sector.data() + 883, id.data(), id.size());
  return sector;
}

TEST_F(VolumeBuild, TakesTheIdentifierFromTheVolumeDescriptor) {
  model::ConsoleConfig config = defaultConfig();
  config.discFiles["UMD_DATA.BIN"] = {'W', 'R', 'O', 'N', 'G'};
  config.volumeDescriptor = descriptorWithId("AB-CD12345");
  boot(config);
  EXPECT_STREQ(ambervale::engineState().gameId, "ABCD12345");
}

// Whether the driver gives the descriptor or the disc's sector 16 is read,
// the same name; a sector that cannot be read gives the default, never the
// bytes the buffer held before.
TEST(VolumeDescriptorReader, ReadsTheDriversOrTheDiscsDescriptorAndNothingElse) {
  struct Case {
    bool driverKnows;
    bool readFails;
    bool seekFails;
    const char* expected;
  };
  const Case cases[] = {{true, false, false, "ABCD12345"},
                        {false, false, false, "ABCD12345"},
                        {false, true, false, ""},
                        {false, false, true, ""}};
  for (const Case& c : cases) {
    model::ConsoleConfig config;
    config.volumeDescriptor = descriptorWithId("AB-CD12345");
    config.discDriverKnowsDescriptor = c.driverKnows;
    model::Console console(config);
    if (c.readFails) console.io().injectFault(model::IoFault::failing(model::IoCall::Read, "umd0:", -1));
    if (c.seekFails) console.io().injectFault(model::IoFault::failing(model::IoCall::Lseek, "umd0:", -1));
    char id[12] = "stale";
    ambervale::readVolumeDescriptorId(id);
    EXPECT_STREQ(id, c.expected) << c.driverKnows << c.readFails << c.seekFails;
  }
}

}  // namespace
}  // namespace engine_test
