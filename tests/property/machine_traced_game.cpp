/*
 * Presents the machine-code game to the moment runs through the TracedGame interface. The module
 * has to be put into the configuration before the console is built from it; only then can the game
 * be started and its frame counter read.
 */
#include <cstddef>

#include "console/game/game_record.h"
#include "model/config.h"
#include "model/console.h"
#include "model/fail.h"
#include "model/game/machine_game.h"
#include "tests/property/traced_game.h"

namespace moments {
namespace {

class MachineTracedGame : public TracedGame {
 public:
  std::string name() const override { return "the game in machine code"; }
  void configure(model::ConsoleConfig& config) const override {
    config.gameModule = model::readMachineGameFile(MACHINE_GAME_PRX);
    // Stops at once, since an empty module would leave no game to trace.
    if (config.gameModule.empty()) model::fail(std::string("the game's file is missing: ") + MACHINE_GAME_PRX);
  }
  void start(model::Console& console) override { console.startGame(); }
  u32 frame(model::Console& console) const override { return console.game().frameCounter(); }
  std::vector<std::string> clockThreads() const override { return {"game_sound"}; }
  std::vector<model::MaskedRange> clockWords(model::Console& console) const override {
    // The cast to a reference throws if the console runs another kind of game.
    const ConsoleAddress record = dynamic_cast<model::MachineGame&>(console.game()).recordAddress();
    // Without a record address there is no word to mask yet.
    if (record == 0) return {};
    return {{record + static_cast<u32>(offsetof(square_and_ball::GameRecord, soundTicks)), 4,
             "the game's sound ticks: one per 5 ms delay, so how many fall in a frame depends on where the "
             "wake-up fell between two vertical blanks"}};
  }
};

}  // namespace

std::unique_ptr<TracedGame> machineGame() { return std::make_unique<MachineTracedGame>(); }

}  // namespace moments
