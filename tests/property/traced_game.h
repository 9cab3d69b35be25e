// The game the moments are taken in, behind the few things the property
// needs of it: how it starts, its own frame count, and the words of its
// memory that follow the clock rather than its run. Any game that the model
// can start on a console plugs in here.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "model/game/game_trace.h"
#include "platform/types.h"

namespace model {
class Console;
struct ConsoleConfig;
}

namespace moments {

class TracedGame {
 public:
  virtual ~TracedGame() = default;
  virtual std::string name() const = 0;
  // Sets the console up to run this game (before it boots).
  virtual void configure(model::ConsoleConfig& config) const = 0;
  // Starts the game on a console whose plug-ins are in, as the console starts a game.
  virtual void start(model::Console& console) = 0;
  // The frame its memory says it is at; 0 before it set itself up.
  virtual u32 frame(model::Console& console) const = 0;
  // Its words that follow the clock (and so the moment the console woke),
  // not the game's own run, each with the reason.
  virtual std::vector<model::MaskedRange> clockWords(model::Console& console) const = 0;
  // Its threads that run by the clock (a delay of their own, not the
  // vertical blank): what they count follows where the wake-up fell, in their
  // registers and on their stacks as in the words above.
  virtual std::vector<std::string> clockThreads() const = 0;
};

// The host toy game (model/game/toy_game.h).
std::unique_ptr<TracedGame> toyGame();
// The game in machine code (console/game, model/game/machine_game.h).
std::unique_ptr<TracedGame> machineGame();

}  // namespace moments
