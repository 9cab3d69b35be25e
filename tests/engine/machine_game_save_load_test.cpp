// A save and a load with the engine on the console model while the game in
// machine code (console/game) plays: its threads are emulated code that keep
// their counts in registers and their data on their stacks.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"
#include "model/devices/display.h"
#include "model/game/machine_game.h"
#include "model/kernel/console_modules.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "model/memory/memory.h"
#include "model/memory/memory_moment.h"
#include "platform/records.h"

namespace engine_test {
namespace {

constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;
constexpr u32 kLoadU = platform::kButtonLTrigger | platform::kButtonUp;

class MachineGameSaveLoad : public EngineScenario {
 protected:
  struct Moment {
    model::MemoryMoment memory;
    u32 frame = 0;
    bool taken = false;
  };

  void bootWithTheGame() {
    model::ConsoleConfig config = defaultConfig();
    config.gameModule = model::readMachineGameFile(MACHINE_GAME_PRX);
    ASSERT_FALSE(config.gameModule.empty()) << MACHINE_GAME_PRX;
    boot(config);
    model::powerFunctionObserver() = [this] {
      if (restoring_) {
        restoreDifference_ = saved_.memory.firstDifference(console());
        restored_.frame = game().frameCounter();
        restored_.taken = true;
      } else {
        saved_.memory.capture(console());
        saved_.frame = game().frameCounter();
        saved_.taken = true;
      }
    };
  }
  void TearDown() override {
    model::powerFunctionObserver() = nullptr;
    EngineScenario::TearDown();
  }

  model::MachineGame& game() { return dynamic_cast<model::MachineGame&>(console().game()); }

  // Whether the shown frame is the picture the game's record stands for.
  bool showsItsState() {
    const std::vector<u8> picture = game().pictureOfItsState();
    const ConsoleAddress shown = game().shownFrameBuffer();
    if (shown == 0 || picture.empty()) return false;
    for (u32 y = 0; y < 272; ++y) {
      if (std::memcmp(console().memory().bytes(shown + y * 512 * 4, 480 * 4), picture.data() + y * 512 * 4,
                      480 * 4) != 0) {
        return false;
      }
    }
    return true;
  }

  void save() {
    saved_ = {};
    restoring_ = false;
    hold(kSaveU);
    ASSERT_TRUE(console().runUntil([&] { return saved_.taken; }, 5'000'000)) << console().power().eventLog();
    settle();
  }
  void load() {
    restored_ = {};
    restoreDifference_ = 0xffffffff;
    restoring_ = true;
    hold(kLoadU);
    ASSERT_TRUE(console().runUntil([&] { return restored_.taken; }, 5'000'000)) << console().power().eventLog();
    EXPECT_EQ(restoreDifference_, 0u) << std::hex << restoreDifference_ << " "
                                       << console().memory().describe(restoreDifference_);
    EXPECT_EQ(restored_.frame, saved_.frame);
    restoring_ = false;
  }

  Moment saved_;
  Moment restored_;
  bool restoring_ = false;
  u32 restoreDifference_ = 0xffffffff;
};

// The save takes the game's moment; the game plays on after it, and a load
// puts memory back byte for byte, after which the game plays on, showing what
// its record says.
TEST_F(MachineGameSaveLoad, ASaveAndALoadWhileItPlays) {
  bootWithTheGame();
  if (HasFatalFailure()) return;
  console().runFor(500'000);
  ASSERT_GT(game().frameCounter(), 20u);
  save();
  if (HasFatalFailure()) return;
  const u32 afterSave = game().frameCounter();
  EXPECT_GT(afterSave, saved_.frame);
  console().runFor(1'000'000);
  EXPECT_GT(game().frameCounter(), afterSave + 30);
  EXPECT_TRUE(showsItsState());

  load();
  if (HasFatalFailure()) return;
  const u32 afterLoad = game().frameCounter();
  ASSERT_TRUE(console().runUntil([&] { return game().frameCounter() > afterLoad + 10; }, 5'000'000))
      << "the game plays on after the load\n" << console().scheduler().describeThreads();
  EXPECT_TRUE(showsItsState());
  const auto record = game().record();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->worldRounds, record->frame) << "the worker is fed once a frame";
}

// After a load the game goes on from the saved moment: its game loop, which
// holds the frame count in a register across its waits, counts on from the
// saved frame, not from the frame it had reached before the load; the load
// brings back every thread's registers with memory.
TEST_F(MachineGameSaveLoad, GoesOnFromTheSavedFrame) {
  bootWithTheGame();
  if (HasFatalFailure()) return;
  console().runFor(500'000);
  save();
  if (HasFatalFailure()) return;
  console().runFor(1'000'000);
  load();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(console().runUntil([&] { return game().frameCounter() != saved_.frame; }, 5'000'000));
  EXPECT_EQ(game().frameCounter(), saved_.frame + 1);
  const auto record = game().record();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->worldRounds, record->frame);
  EXPECT_TRUE(showsItsState());
}

}  // namespace
}  // namespace engine_test
