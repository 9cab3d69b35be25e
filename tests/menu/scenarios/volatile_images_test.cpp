// The menu's images in the volatile memory while a save is asked for. The
// console's power service will not suspend while anyone else holds the
// volatile memory (it needs it for the video memory's copy), so the menu lets
// go of every image before it hands the save to the engine: the suspend never
// waits on the menu.
#include <string>

#include "model/kernel/partitions.h"
#include "model/kernel/power.h"
#include "platform/records.h"
#include "scenario_fixture.h"

namespace scenario_test {
namespace {

constexpr u32 kOpenMenu = platform::kButtonLTrigger | platform::kButtonRTrigger;
constexpr u32 kConfirm = platform::kButtonCross;

TEST_F(Scenario, TheMenuLetsTheVolatileMemoryGoBeforeItHandsASaveOver) {
  bootAndPlay();
  // With partitions 8 and 1 full, the menu's only image memory is the
  // volatile memory.
  console().partitions().exhaust(model::kPartitionExtra);
  console().partitions().exhaust(model::kPartitionKernel);
  watchSuspends();
  stopGame();

  tap(kOpenMenu, 4, 4);
  ASSERT_EQ(core().menuRequest, 1);
  EXPECT_EQ(console().partitions().volatileHolder(), model::VolatileHolder::Module)
      << "the menu keeps the game's image under it in the volatile memory";
  tap(kConfirm);  // LOCAL SAVE MODE
  tap(kConfirm);  // SLOT1, letter 'u'
  ASSERT_TRUE(console().runUntil([&] { return snapshotTaken; }, 3'000'000)) << console().power().eventLog();
  EXPECT_EQ(console().power().eventLog().find("waiting: the volatile memory"), std::string::npos)
      << console().power().eventLog();
  settle();
  EXPECT_GT(readFile(statePath('u')).size(), 64u) << "the engine wrote the state";
  EXPECT_EQ(console().partitions().volatileHolder(), model::VolatileHolder::None);
}

}  // namespace
}  // namespace scenario_test
