// A state whose header holds but whose blocks are damaged lists with its date
// (the listing reads headers only); once a load of it has been refused as
// damaged, the slot lists as DAMAGED for the rest of the boot, wherever an
// exchange takes the file, until a new save replaces it.
#include <string>
#include <vector>

#include "menu/core/menu_state.h"
#include "menu/ui/slot_files.h"
#include "model/kernel/power.h"
#include "platform/records.h"
#include "scenario_fixture.h"

namespace scenario_test {
namespace {

using namespace platform;  // button names

class RefusedListing : public Scenario {
 protected:
  std::string lineOf(int slot) {
    inThread([] { velmora::listSlots(0); });
    return velmora::menuState().ui.slots.slotLines[slot];
  }
  bool listsDamaged(int slot) { return lineOf(slot).find("DAMAGED") != std::string::npos; }
};

TEST_F(RefusedListing, ASlotRefusedAsDamagedListsSoUntilItIsSavedAgain) {
  bootAndPlay();
  tap(kButtonRTrigger | kButtonUp);
  settle();
  ASSERT_TRUE(fileExists(statePath('u')));
  // One byte inside block 1: the header, and so the listing, cannot see it.
  std::vector<u8> state = readFile(statePath('u'));
  state[0x2000] ^= 0x40;
  writeFile(statePath('u'), std::string(state.begin(), state.end()));
  ASSERT_FALSE(listsDamaged(0)) << lineOf(0);

  const u32 suspends = console().power().suspendCount();
  tap(kButtonLTrigger | kButtonUp);
  ASSERT_TRUE(console().runUntil([&] { return core().menuRequest == 0; }, 6'000'000));
  EXPECT_EQ(console().power().suspendCount(), suspends) << "refused before any suspend";
  EXPECT_TRUE(listsDamaged(0)) << lineOf(0);

  // The mark goes with the file: an exchange moves it to slot 2.
  inThread([] {
    velmora::menuState().ui.slots.slotCursor = 1;
    velmora::swapSlots(0, 0);
  });
  EXPECT_FALSE(listsDamaged(0)) << lineOf(0);
  EXPECT_TRUE(listsDamaged(1)) << lineOf(1);

  // A new save of the slot is a new file.
  tap(kButtonRTrigger | kButtonDown);
  settle();
  EXPECT_FALSE(listsDamaged(1)) << lineOf(1);
  EXPECT_NE(lineOf(1).find("ABCD12345_d "), std::string::npos) << lineOf(1);
}

}  // namespace
}  // namespace scenario_test
