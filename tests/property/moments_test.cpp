// Loads as players use them, on the shipped files of dist/ in every 6.61 cell
// of the firmware matrix and in the console model's default cell: a save at a
// moment chosen by instruction count, the game's frames after it, and the
// frames after a load of that state, which must be the same frames.
//
//  - AtManyMoments: the load in the same boot, a while after the save.
//  - LaterBoot: the load in a new boot of the same console (cold start, the
//    same game, the same memory stick), as players load most.
//
// Both games play: the host toy game, which reads its whole state from memory
// each frame, and the game in machine code, which keeps counts in registers.
//
// The moments come from a generator seeded by the cell's name and
// AMBERVALE_MOMENTS_SEED (26 unless set): half are quick saves pressed once
// the emulated CPU has run a number of instructions (up to a second of play),
// half are saves confirmed in the open menu at such a count (up to a second of
// the menu's own code); the load's first press (the quick load, or L + R for
// the menu) comes at such a count too, once the game plays on after the
// state file is written, or in the later boot. AMBERVALE_MOMENTS moments run per cell (2 unless set;
// `make soak` runs hundreds), AMBERVALE_MOMENTS_FRAMES frames are compared (8
// unless set). Each moment is told on the output with what it saw, the game's
// threads at the snapshot included.
//
// What a moment decides: the frame the save takes, the thread whose code ran
// when the press came (the game's own, the impose driver's controller read,
// the menu's thread) and whether the menu was open. Not where in its frame the
// game stands: the model switches threads only in kernel calls and its clock
// does not move while code runs, so every frame's work is done before the next
// vertical blank, and every save's suspend starts from a read at one (the
// impose driver's, or the menu's freeze there): all snapshots find the game's
// threads in the same waits of their frame.
//
// The few words that may differ are masked, each with its reason (see
// MomentRun::Boot::masks and kernel_record_masks.h): the engine's and the
// menu's record of whether they saved or loaded, the threads, semaphores and
// block that act on that record, the scheduler's running counts, and the
// clock (time stamps, wait deadlines, the games' sound threads, which run on
// a delay of their own).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "tests/property/moment_run.h"

namespace {

u64 setting(const char* name, u64 otherwise) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0' ? otherwise : std::strtoull(value, nullptr, 10);
}

constexpr u64 kDefaultSeed = 26;
constexpr u64 kDefaultMoments = 2;
constexpr u64 kDefaultFrames = 8;

// The cell's moments: the same ones for the same cell, seed and count.
std::vector<moments::Moment> chooseMoments(const matrix::Cell& cell, moments::MomentRun& run) {
  std::seed_seq seed{static_cast<u64>(std::hash<std::string>{}(matrix::cellName(cell))),
                     setting("AMBERVALE_MOMENTS_SEED", kDefaultSeed)};
  std::mt19937_64 random(seed);
  std::vector<moments::Moment> chosen;
  const u64 count = setting("AMBERVALE_MOMENTS", kDefaultMoments);
  for (u64 i = 0; i < count; ++i) {
    moments::Moment moment;
    moment.way = i % 2 == 0 ? moments::Way::kQuick : moments::Way::kMenu;
    moment.instructions = random() % run.instructionsPerSecond(moment.way);
    moment.loadInstructions = random() % run.instructionsPerSecond(moments::Way::kQuick);
    chosen.push_back(moment);
  }
  return chosen;
}

std::string describe(const moments::Moment& moment, std::size_t index) {
  return "moment " + std::to_string(index) + " (" + moments::wayName(moment.way) + ", " +
         std::to_string(moment.instructions) + " instructions, loaded after " + std::to_string(moment.loadInstructions) +
         ")";
}

enum class GameKind { kToy, kMachine };

struct Case {
  matrix::Cell cell;
  GameKind game;
};

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const GameKind game : {GameKind::kToy, GameKind::kMachine}) {
    for (const matrix::Cell& cell : moments::momentCells()) cases.push_back({cell, game});
  }
  return cases;
}

std::string caseLabel(const Case& c) {
  return (c.game == GameKind::kToy ? "ToyGame_" : "MachineGame_") + matrix::cellName(c.cell);
}
void PrintTo(const Case& c, std::ostream* out) { *out << caseLabel(c); }

class Moments : public ::testing::TestWithParam<Case> {
 protected:
  void runMoments(bool sameBoot, bool laterBoot) {
#if defined(AMBERVALE_SKIP_EMULATED_SCENARIO)
    GTEST_SKIP() << "runs in the build without sanitizers (the shipped files are emulated code only)";
#endif
    for (const char* name : {"velmora_glint_mod.prx", "ambervale_umdid.prx"}) {
      ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(DIST_DIR) / name)) << name << " is missing: run make console";
    }
    const auto game = GetParam().game == GameKind::kToy ? moments::toyGame() : moments::machineGame();
    moments::MomentRun run(GetParam().cell, *game, static_cast<u32>(setting("AMBERVALE_MOMENTS_FRAMES", kDefaultFrames)));
    const std::vector<moments::Moment> chosen = chooseMoments(GetParam().cell, run);
    u32 passes = 0;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      const moments::MomentResult r = run.run(chosen[i], sameBoot, laterBoot);
      const std::string what = describe(chosen[i], i);
      std::printf("%s: pressed in %s, saved at frame %u (%s), loaded from a press in %s: %s\n", what.c_str(),
                  r.pressedIn.c_str(), r.savedFrame, r.gameThreadsAtSave.c_str(), r.loadPressedIn.c_str(),
                  !r.failure.empty() ? r.failure.c_str()
                  : r.sameBoot.empty() && r.laterBoot.empty() ? "the frames are the same"
                                                              : "the frames differ");
      EXPECT_EQ(r.failure, "") << what;
      EXPECT_EQ(r.sameBoot, "") << what << ", the load in the same boot\nthreads at the save:\n" << r.threadsAtSave;
      EXPECT_EQ(r.laterBoot, "") << what << ", the load in a later boot\nthreads at the save:\n" << r.threadsAtSave;
      if (r.failure.empty() && r.sameBoot.empty() && r.laterBoot.empty()) ++passes;
    }
    std::printf("%s: %u of %zu moments pass\n", matrix::cellName(GetParam().cell).c_str(), passes, chosen.size());
  }
};

class AtManyMoments : public Moments {};
class LaterBoot : public Moments {};

TEST_P(AtManyMoments, TheFramesAfterTheLoadAreTheFramesAfterTheSave) { runMoments(true, false); }

TEST_P(LaterBoot, TheFramesAfterTheLoadAreTheFramesAfterTheSave) { runMoments(false, true); }

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return caseLabel(info.param); }

INSTANTIATE_TEST_SUITE_P(Cells, AtManyMoments, ::testing::ValuesIn(allCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Cells, LaterBoot, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
