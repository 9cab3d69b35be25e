// Undo of the last load (the UndoLoad setting): each load first saves the
// moment before it into the game's own slot '0', and the mode screen's
// "UNDO LAST LOAD" loads that moment back. The real engine beside the menu,
// each suspend's moment held against what a later restore brings back.
#include <string>
#include <vector>

#include "menu/core/menu_state.h"
#include "model/devices/controller.h"
#include "model/kernel/console_modules.h"
#include "model/game/toy_game.h"
#include "model/io/io.h"
#include "model/kernel/power.h"
#include "model/memory/memory_moment.h"
#include "platform/records.h"
#include "scenario_fixture.h"

namespace scenario_test {
namespace {

using namespace platform;  // button names

constexpr u32 kOpenMenu = kButtonLTrigger | kButtonRTrigger;
constexpr u32 kConfirm = kButtonCross;

class UndoLastLoad : public Scenario {
 protected:
  // The hooked power function runs once per suspend: the snapshots are
  // taken in the order the test makes them, and each restore is held against
  // the snapshot the test names for it.
  void watch(std::vector<bool> restores, std::vector<int> restoredFrom) {
    restores_ = std::move(restores);
    restoredFrom_ = std::move(restoredFrom);
    model::powerFunctionObserver() = [this] {
      const size_t call = calls_++;
      if (call >= restores_.size()) return;
      if (!restores_[call]) {
        moments_.emplace_back();
        moments_.back().capture(console());
        frames_.push_back(console().game().frameCounter());
        return;
      }
      const int from = restoredFrom_[restoredCount_++];
      differences_.push_back(moments_[static_cast<size_t>(from)].firstDifference(console()));
      restoredFrames_.push_back(console().game().frameCounter() == frames_[static_cast<size_t>(from)]);
    };
  }
  // Model time from a press until the hooked function has run `calls` times.
  u64 timeUntilCalls(size_t calls, u64 limit) {
    const u64 start = console().now();
    console().runUntil([&] { return calls_ >= calls; }, limit);
    return console().now() - start;
  }

  std::vector<bool> restores_;
  std::vector<int> restoredFrom_;
  size_t calls_ = 0;
  size_t restoredCount_ = 0;
  std::vector<model::MemoryMoment> moments_;
  std::vector<u32> frames_;
  std::vector<u32> differences_;
  std::vector<bool> restoredFrames_;
};

// A quick save, a quick load with the moment before it kept, then "UNDO LAST
// LOAD" from the mode screen: the first load brings the save back, the undo
// the moment before that load, and the undo itself keeps nothing and leads to
// no further load.
TEST_F(UndoLastLoad, TheMomentBeforeALoadIsKeptAndTheMenuBringsItBack) {
  bootAndPlay("UndoLoad = True\r\n");
  // Snapshot 0 (the save), snapshot 1 (the moment before the load), restore
  // of 0, restore of 1.
  watch({false, false, true, true}, {0, 1});
  tap(kButtonRTrigger | kButtonUp);
  settle();
  ASSERT_EQ(calls_, 1u);
  EXPECT_FALSE(fileExists(statePath('0'))) << "a save keeps no moment of its own";
  console().runFor(500'000);

  const u64 pressed = console().now();
  tap(kButtonLTrigger | kButtonUp);
  timeUntilCalls(3, 10'000'000);
  ASSERT_EQ(calls_, 3u) << console().power().eventLog();
  // The price of the undo, on the model's clock: from the press to the
  // restore, a whole save first (README, UndoLoad).
  RecordProperty("press_to_restore_us", static_cast<int>(console().now() - pressed));
  settle();
  EXPECT_TRUE(fileExists(statePath('0')));
  EXPECT_TRUE(fileExists(shotPath('0')));
  ASSERT_EQ(differences_.size(), 1u);
  EXPECT_EQ(differences_[0], 0u) << "the load brought the save back";
  EXPECT_TRUE(restoredFrames_[0]);
  const std::vector<u8> kept = readFile(statePath('0'));

  console().runFor(500'000);
  tap(kOpenMenu, 4, 4);
  EXPECT_EQ(velmora::menuState().screens.undoLoadListed, 1);
  tap(kButtonUp);  // from the first mode up to the last line: UNDO LAST LOAD
  tap(kConfirm);
  timeUntilCalls(4, 10'000'000);
  ASSERT_EQ(calls_, 4u) << console().power().eventLog();
  ASSERT_EQ(differences_.size(), 2u);
  EXPECT_EQ(differences_[1], 0u) << "the undo brought back the moment before the load";
  EXPECT_TRUE(restoredFrames_[1]);
  // The restored menu was waiting for the moment's own save: it hears of
  // the load and does not go on to the load it was about to make.
  settle(6'000'000);
  EXPECT_EQ(calls_, 4u) << "no further suspend";
  EXPECT_EQ(readFile(statePath('0')), kept) << "loading the moment keeps no new one";
  EXPECT_EQ(core().frozen, 0);
}

// The moment before the load cannot be written (the stick refuses it): the
// player hears "STATE NOT SAVED!" and the load is not made, so no moment is
// given up without its way back.
TEST_F(UndoLastLoad, AMomentThatCannotBeKeptStopsTheLoad) {
  bootAndPlay("UndoLoad = True\r\n");
  watch({false, false, true}, {0});
  tap(kButtonRTrigger | kButtonUp);
  settle();
  model::IoFault fault = model::IoFault::failing(model::IoCall::Write, "_0.new", -1);
  fault.everyTimeAfter = true;
  console().io().injectFault(fault);
  tap(kButtonLTrigger | kButtonUp);
  settle(8'000'000);
  EXPECT_EQ(calls_, 2u) << "the moment's snapshot, and no restore";
  EXPECT_TRUE(differences_.empty());
  EXPECT_FALSE(fileExists(statePath('0')));
  EXPECT_EQ(core().frozen, 0);
}

// Off (the default), a load keeps nothing and the mode screen lists no undo.
TEST_F(UndoLastLoad, OffByDefaultALoadKeepsNothing) {
  bootAndPlay();
  watch({false, true}, {0});
  tap(kButtonRTrigger | kButtonUp);
  settle();
  const u64 pressed = console().now();
  tap(kButtonLTrigger | kButtonUp);
  timeUntilCalls(2, 10'000'000);
  RecordProperty("press_to_restore_us", static_cast<int>(console().now() - pressed));
  settle();
  EXPECT_EQ(calls_, 2u);
  EXPECT_FALSE(fileExists(statePath('0')));
  tap(kOpenMenu, 4, 4);
  EXPECT_EQ(velmora::menuState().screens.undoLoadListed, 0);
  tap(kButtonHome);
}

}  // namespace
}  // namespace scenario_test
