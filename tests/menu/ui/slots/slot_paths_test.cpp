#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_state.h"
#include "tests/menu/ui/slots/slots_fixture.h"

namespace slots_test {
namespace {

using namespace velmora;

class SlotPaths : public SlotsTest {
 protected:
  std::string built(s32 global, char letter) {
    char path[kMenuPathBytes];
    EXPECT_EQ(buildSlotPath(global, path, letter), 0) << letter;
    return path;
  }
};

TEST_F(SlotPaths, NameTheSetsFilesAndTheirScreenshots) {
  EXPECT_EQ(built(0, slotLetterAt(2)), inStateDir("ABCD12345_l.bin"));
  EXPECT_EQ(built(1, slotLetterAt(8)), inStateDir("globalstate_s.bin"));
  EXPECT_EQ(built(7, 'u'), inStateDir("globalstate_u.bin"));  // any flag but 0 is the global set

  char path[kMenuPathBytes];
  buildSlotPath(0, path, 'l');
  EXPECT_EQ(toScreenshotPath(path), 0);
  EXPECT_EQ(std::string(path), inStateDir("ABCD12345_l.bmp"));
  char tiny[] = "ab";
  EXPECT_EQ(toScreenshotPath(tiny), -1);
  EXPECT_STREQ(tiny, "ab");

  EXPECT_EQ(std::string(kSlotLetters), "udlrcxqts");
  EXPECT_EQ(slotLetterAt(0), 'u');
  // The nine letters take indexes 0 to 8; outside them the result is 0, a letter buildSlotPath
  // refuses.
  EXPECT_EQ(slotLetterAt(9), 0);
  EXPECT_EQ(slotLetterAt(-1), 0);
}

TEST_F(SlotPaths, MakeTheStateFolderOnce) {
  setStateDir("ms0:/PSP/OTHERSTATES");
  console.io().clearCalls();
  char path[kMenuPathBytes];
  ASSERT_EQ(buildSlotPath(0, path, 'u'), 0);
  EXPECT_TRUE(console.io().hostPathOf("ms0:/PSP/OTHERSTATES").has_value());
  buildSlotPath(0, path, 'd');
  buildSlotPath(1, path, 's');
  EXPECT_EQ(console.io().callCount(model::IoCall::Mkdir), 1u);

  // A folder found there already counts as made; one that could not be made
  // (no card) is tried again; another state folder is made in its turn.
  setStateDir(kStateDir);
  console.io().injectFault(model::IoFault::failing(model::IoCall::Mkdir, "", -1));
  buildSlotPath(0, path, 'u');
  buildSlotPath(0, path, 'u');
  buildSlotPath(0, path, 'u');
  EXPECT_EQ(console.io().callCount(model::IoCall::Mkdir, "SAVESTATE"), 2u);
  setStateDir("ms0:/PSP/OTHERSTATES");
  buildSlotPath(0, path, 'u');
  EXPECT_EQ(console.io().callCount(model::IoCall::Mkdir, "OTHERSTATES"), 2u);
}

// The engine, started with the menu's state folder, writes and reads the same
// files the menu lists, whatever the game's identifier holds.
TEST_F(SlotPaths, AreTheEnginesStateFiles) {
  const char* gameIds[] = {"ABCD12345", "ULUS10041", "AB/CD:E\\F", "..", "A..B", "...", "X.Y", "\x01" "bad"};
  ambervale::EngineState& engine = ambervale::engineState();
  std::strcpy(engine.stateRoot, "ms0:/PSP");
  for (const char* id : gameIds) {
    setGameId(id);
    std::memset(engine.gameId, 0, sizeof(engine.gameId));
    std::strcpy(engine.gameId, id);
    ambervale::game_id::makeSafe(engine.gameId);
    for (s32 global : {0, 1}) {
      for (u32 i = 0; i < kSlotCount; ++i) {
        const char letter = kSlotLetters[i];
        ASSERT_TRUE(ambervale::buildStatePath(letter, global));
        EXPECT_EQ(built(global, letter), std::string(engine.statePath)) << id << " " << letter;
      }
    }
  }
}

// A path that does not fit its 256 bytes is refused whole, never cut into
// the name of another file, and nothing is written past the buffer.
TEST_F(SlotPaths, ThatDoNotFitAreRefused) {
  struct Fenced {
    u8 before[32];
    char path[kMenuPathBytes];
    u8 after[32];
  };
  const std::string suffix = "/ABCD12345_u.bin";
  // Whole paths of 255 characters (the most that fits), 256 and far beyond.
  for (usize total : {usize{255}, usize{256}, usize{270}}) {
    // The suffix has 16 characters and "ms0:/" has 5, so a total of 255 takes 234 D's. Even for
    // 270 the folder is 254 characters, which setStateDir still stores whole.
    const std::string dir = "ms0:/" + std::string(total - suffix.size() - 5, 'D');
    setStateDir(dir);
    Fenced fenced;
    std::memset(&fenced, 0xA5, sizeof(fenced));
    console.io().clearCalls();
    const s32 result = buildSlotPath(0, fenced.path, 'u');
    if (total < kMenuPathBytes) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(std::string(fenced.path), dir + suffix);
    } else {
      EXPECT_EQ(result, -1) << total;
      EXPECT_STREQ(fenced.path, "");
      // The length must be checked before the folder is made.
      EXPECT_EQ(console.io().callCount(model::IoCall::Mkdir), 0u);
    }
    for (u8 b : fenced.before) ASSERT_EQ(b, 0xA5);
    for (u8 b : fenced.after) ASSERT_EQ(b, 0xA5);
  }
}

TEST_F(SlotPaths, RefuseLettersThatCannotStandInAName) {
  for (char letter : {'\0', '/', '\\', ':', '.', '\n'}) {
    char path[kMenuPathBytes] = "old";
    EXPECT_EQ(buildSlotPath(0, path, letter), -1) << static_cast<int>(letter);
    EXPECT_STREQ(path, "");
  }
}

}  // namespace
}  // namespace slots_test
