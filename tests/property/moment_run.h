// One moment of the property: a console of a matrix cell booted with the
// shipped files of dist/ on a memory stick folder of the run's own, a game
// started on it, a save whose request starts when the emulated CPU has run a
// chosen number of instructions, the game's frames after the save, a load of
// that state in the same boot and in a later boot of the same console (cold
// start, same game, same memory stick), and the frames after each load.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/config.h"
#include "model/console.h"
#include "model/game/game_trace.h"
#include "tests/console/matrix/matrix_cells.h"
#include "tests/property/traced_game.h"

namespace moments {

// How the player asks for the save, and the matching load.
enum class Way {
  kQuick,  // R + DOWN at the moment; L + DOWN loads (slot 'd')
  kMenu,   // the menu open at LOCAL SAVE MODE, its slot confirmed at the moment; loaded from the menu (slot 'u')
};
const char* wayName(Way way);

struct Moment {
  Way way = Way::kQuick;
  // Instructions of the emulated CPU from the moment the game has played a
  // while (or the menu is open at its save screen) to the press.
  u64 instructions = 0;
  // Instructions of play from the moment the load may come (the game
  // playing on after the save was written, or in the later boot the game
  // playing a while) to the load's first press.
  u64 loadInstructions = 0;
};

// What one moment saw.
struct MomentResult {
  std::string pressedIn;    // the thread whose code ran when the save's buttons went down
  std::string loadPressedIn;  // the same for the load (the last one asked for)
  std::string threadsAtSave;  // every thread at the snapshot
  std::string gameThreadsAtSave;  // the game's, in a few words each
  u32 savedFrame = 0;
  // The first difference of the frames after the load from those after the
  // save, in the same boot and in a later one; empty when they are equal
  // (or when that load was not asked for).
  std::string sameBoot;
  std::string laterBoot;
  std::string failure;     // a step that did not happen (no save, no load), or empty
};

class MomentRun {
 public:
  // `frames` frames are traced after each moment.
  MomentRun(const matrix::Cell& cell, TracedGame& game, u32 frames);
  ~MomentRun();

  // The save at the moment and its frames; the load in the same boot and its
  // frames when `sameBoot`; a new boot that loads the state and its frames
  // when `laterBoot`.
  MomentResult run(const Moment& moment, bool sameBoot, bool laterBoot);
  // How many instructions the emulated CPU runs in a second of play, and in
  // a second with the menu open at its save screen (measured once per run).
  u64 instructionsPerSecond(Way way);

 private:
  class Boot;
  std::string loadAndCompare(Boot& boot, const Moment& moment, u32 savedFrame, const model::GameTrace& afterSave,
                             const std::string& settledAfterSave, std::string& pressedIn);
  MomentResult fail(MomentResult result, const std::string& why);

  matrix::Cell cell_;
  TracedGame& game_;
  u32 frames_;
  std::filesystem::path stick_;
  u64 playRate_ = 0;
  u64 menuRate_ = 0;
};

// The cells the property runs on: every cell of 6.61 that works, and the
// console model's default one.
std::vector<matrix::Cell> momentCells();

}  // namespace moments
