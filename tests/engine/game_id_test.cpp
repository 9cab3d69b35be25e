// The game identifier that names a game's own slots.
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "stick/game_id_rule.h"
#include "engine_fixture.h"
#include "platform/kernel.h"

namespace engine_test {
namespace {

std::vector<u8> bytesOf(const std::string& text) { return std::vector<u8>(text.begin(), text.end()); }

struct IdCase {
  std::string source;
  std::string expected;
};

// Passes the length separately, so a zero byte inside the source reaches the rule. The returned
// string ends at the first zero in id.
std::string umdDataId(const std::string& bytes) {
  char id[ambervale::game_id::kGameIdBytes] = {};
  ambervale::game_id::takeUmdDataId(bytes.data(), static_cast<s32>(bytes.size()), id);
  return id;
}

TEST(GameIdRule, UmdDataDropsOnlyTheDashAfterFourCharacters) {
  // The dash goes only at index 4: "AB-CD12345" keeps its dash at index 2. A bar or a zero byte
  // ends the identifier, and the explicit length 5 keeps the zero byte in the source string.
  const IdCase cases[] = {{"ABCD-12345", "ABCD12345"}, {"AB-CD12345", "AB-CD12345"}, {"ABCDE12345", "ABCDE12345"},
                          {"ULJS-00001|rest", "ULJS00001"}, {"AB", "AB"}, {"ABCD-", "ABCD"},
                          {std::string("AB\0CD", 5), "AB"}, {"", ""}};
  for (const IdCase& c : cases) EXPECT_EQ(umdDataId(c.source), c.expected) << c.source;
}

TEST(GameIdRule, TheDescriptorDropsEveryDash) {
  char id[ambervale::game_id::kGameIdBytes] = {};
  ambervale::game_id::takeDescriptorId("AB-CD-1234|and on", id);
  EXPECT_STREQ(id, "ABCD1234");
}

TEST(GameIdRule, TheBootFolderIsTheFolderThatHoldsTheFileCutToNine) {
  // The last folder counts, not the first: "GO" comes from a path four folders deep. A file
  // directly under the device, an empty folder name or a bare file name gives an empty identifier.
  const IdCase cases[] = {{"ms0:/apps/FOLDER123/game.bin", "FOLDER123"},
                          {"ms0:/apps/LONGFOLDERNAME/game.bin", "LONGFOLDE"},
                          {"ef0:/PSP/GAME/GO/EBOOT.PBP", "GO"},
                          {"ms0:/game.bin", ""},
                          {"ms0://game.bin", ""},
                          {"game.bin", ""}};
  for (const IdCase& c : cases) {
    // Starts as "x" so that an empty result shows the call cleared the buffer itself.
    char id[ambervale::game_id::kGameIdBytes] = "x";
    ambervale::game_id::takeBootFolder(c.source.c_str(), id);
    EXPECT_EQ(std::string(id), c.expected) << c.source;
  }
  char id[ambervale::game_id::kGameIdBytes] = "x";
  ambervale::game_id::takeBootFolder(nullptr, id);
  EXPECT_STREQ(id, "");
}

// Whatever a source gives, the name can stand in a FAT file name, cannot
// move a state file out of its folder, and is never empty.
TEST(GameIdRule, MakeSafeLeavesANameAFatFolderCanHold) {
  // In "../../etc" both double dots and both slashes become underscores, six in all, while the
  // single dot in "A.B" stays. Length is kept, except that an empty name becomes nine zeros.
  const IdCase cases[] = {{"../../etc", "______etc"}, {"ms0:x/y\\z", "ms0_x_y_z"}, {"ABCD12345", "ABCD12345"},
                          {"A.B", "A.B"},           {"a*b?c\"<>|", "a_b_c____"}, {"\x7f\x80\xffZ", "___Z"},
                          {"\x01\x1f", "__"},       {"", "000000000"},         {"AB CD", "AB CD"}};
  for (const IdCase& c : cases) {
    char id[ambervale::game_id::kGameIdBytes] = {};
    // Copies one byte less than the buffer holds, so the zeroed last byte still ends the string.
    std::strncpy(id, c.source.c_str(), sizeof id - 1);
    ambervale::game_id::makeSafe(id);
    EXPECT_EQ(std::string(id), c.expected) << c.source;
  }
}

using GameIdAtStart = EngineScenario;

// Here the engine is started before the game, so the disc's identifier is there to take only once
// the game starts.
TEST_F(GameIdAtStart, ComesFromTheDiscWhenTheGameStarts) {
  boot();
  EXPECT_STREQ(ambervale::engineState().gameId, kGameId);
}

// Named at the engine's own start as well, as the menu does: an engine
// loaded after the game still names the files the menu lists.
TEST_F(GameIdAtStart, ComesFromTheDiscWhenTheEngineStartsAfterTheGame) {
  boot(defaultConfig(), true);
  EXPECT_STREQ(ambervale::engineState().gameId, kGameId);
}

// Checks the stored name for what could lead out of the folder, separators, colons and double
// dots, and leaves its exact spelling to the MakeSafe cases.
TEST_F(GameIdAtStart, AnUnsafeDiscIdentifierIsMadeHarmless) {
  model::ConsoleConfig config = defaultConfig();
  config.discFiles["UMD_DATA.BIN"] = bytesOf("../..:/x\\y");
  boot(config);
  EXPECT_EQ(std::strpbrk(ambervale::engineState().gameId, "/\\:"), nullptr);
  EXPECT_EQ(std::strstr(ambervale::engineState().gameId, ".."), nullptr);
}

// The disc still holds ABCD-12345, so nine zeros show that its identifier was not taken for this
// boot source.
TEST_F(GameIdAtStart, AnotherBootSourceKeepsTheDefault) {
  model::ConsoleConfig config = defaultConfig();
  config.bootFrom = 0x30;
  boot(config);
  EXPECT_STREQ(ambervale::engineState().gameId, "000000000");
}

}  // namespace
}  // namespace engine_test
