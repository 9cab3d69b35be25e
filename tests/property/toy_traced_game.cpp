#include <cstddef>

#include "model/config.h"
#include "model/console.h"
#include "model/game/toy_game.h"
#include "tests/property/traced_game.h"

namespace moments {
namespace {

// Where the toy game keeps its sound thread's tick count in its state block:
// after its magic word and its random seed.
constexpr u32 kSoundTicksOffset = 8;

class ToyTracedGame : public TracedGame {
 public:
  std::string name() const override { return "toy game"; }
  void configure(model::ConsoleConfig&) const override {}
  void start(model::Console& console) override { console.startGame(); }
  u32 frame(model::Console& console) const override { return console.game().frameCounter(); }
  // Its sound thread is host code: it keeps nothing in registers or on a stack.
  std::vector<std::string> clockThreads() const override { return {}; }
  std::vector<model::MaskedRange> clockWords(model::Console& console) const override {
    return {{dynamic_cast<model::ToyGame&>(console.game()).stateAddress() + kSoundTicksOffset, 4,
             "the toy game's sound ticks: one per 5 ms delay, so how many fall in a frame depends on where "
             "the wake-up fell between two vertical blanks"}};
  }
};

}  // namespace

std::unique_ptr<TracedGame> toyGame() { return std::make_unique<ToyTracedGame>(); }

}  // namespace moments
