// The game identifier that names a game's own slots.
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "engine_fixture.h"
#include "platform/kernel.h"

namespace engine_test {
namespace {

std::vector<u8> bytesOf(const std::string& text) { return std::vector<u8>(text.begin(), text.end()); }

std::vector<u8> descriptorWithId(const std::string& id) {
  std::vector<u8> sector(2048, ' ');
  std::memcpy(sector.data() + 883, id.data(), id.size());
  return sector;
}

struct IdCase {
  std::string umdData;
  std::string expected;
};

TEST(GameIdFromUmdData, DropsOnlyTheDashAfterFourCharacters) {
  const IdCase cases[] = {{"ABCD-12345", "ABCD12345"}, {"AB-CD12345", "AB-CD12345"}, {"ABCDE12345", "ABCDE12345"},
                          {"ULJS-00001|rest", "ULJS00001"}};
  for (const IdCase& c : cases) {
    model::ConsoleConfig config;
    config.discFiles["UMD_DATA.BIN"] = bytesOf(c.umdData);
    model::Console console(config);
    char id[12] = "000000000";
    ambervale::deriveGameIdFromUmdData(id);
    EXPECT_EQ(std::string(id), c.expected) << c.umdData;
  }
}

TEST(GameIdFromVolumeDescriptor, DropsEveryDashWhetherTheDriverOrTheDiscGivesIt) {
  for (const bool driverKnows : {true, false}) {
    model::ConsoleConfig config;
    config.volumeDescriptor = descriptorWithId("AB-CD12345");
    config.discDriverKnowsDescriptor = driverKnows;
    model::Console console(config);
    char id[12] = "000000000";
    ambervale::deriveGameIdFromVolumeDescriptor(id);
    EXPECT_STREQ(id, "ABCD12345") << (driverKnows ? "devctl" : "sector 16");
  }
}

TEST(GameIdFromBootPath, TakesTheFolderCutToNineAndLeavesThePathAsItWas) {
  const IdCase cases[] = {{"ms0:/apps/FOLDER123/game.bin", "FOLDER123"},
                          {"ms0:/apps/LONGFOLDERNAME/game.bin", "LONGFOLDE"}};
  for (const IdCase& c : cases) {
    model::ConsoleConfig config;
    config.bootFrom = 0x40;
    config.initFileName = c.umdData;
    model::Console console(config);
    platform::readInitValues(ambervale::engineState().init);  // as module_start keeps them
    char id[12] = "000000000";
    ambervale::deriveGameIdFromBootPath(id);
    EXPECT_EQ(std::string(id), c.expected);
    EXPECT_EQ(std::string(sceKernelInitFileName()), c.umdData);
  }
}

// An identifier from outside cannot move a state file out of its folder.
TEST(GameIdSafety, PathCharactersNeverReachThePath) {
  const IdCase cases[] = {{"../../etc", "______etc"}, {"ms0:x/y\\z", "ms0_x_y_z"}, {"ABCD12345", "ABCD12345"},
                          {"A.B", "A.B"}};
  for (const IdCase& c : cases) {
    char id[12] = {};
    std::strncpy(id, c.umdData.c_str(), sizeof id - 1);
    ambervale::sanitizeGameId(id);
    EXPECT_EQ(std::string(id), c.expected) << c.umdData;
  }
}

using GameIdAtStart = EngineScenario;

TEST_F(GameIdAtStart, ComesFromTheDiscWhenTheGameStarts) {
  boot();
  EXPECT_STREQ(ambervale::engineState().gameId, kGameId);
}

TEST_F(GameIdAtStart, StaysTheDefaultWhenTheEngineStartsAfterTheGame) {
  boot(defaultConfig(), true);
  EXPECT_STREQ(ambervale::engineState().gameId, "000000000");
}

TEST_F(GameIdAtStart, AnUnsafeDiscIdentifierIsMadeHarmless) {
  model::ConsoleConfig config = defaultConfig();
  config.discFiles["UMD_DATA.BIN"] = bytesOf("../..:/x\\y");
  boot(config);
  EXPECT_EQ(std::strpbrk(ambervale::engineState().gameId, "/\\:"), nullptr);
  EXPECT_EQ(std::strstr(ambervale::engineState().gameId, ".."), nullptr);
}

TEST_F(GameIdAtStart, AnotherBootSourceKeepsTheDefault) {
  model::ConsoleConfig config = defaultConfig();
  config.bootFrom = 0x30;
  boot(config);
  EXPECT_STREQ(ambervale::engineState().gameId, "000000000");
}

}  // namespace
}  // namespace engine_test
