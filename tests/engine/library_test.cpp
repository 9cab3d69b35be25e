// PspLsLibrary's shortcut buttons as the impose driver's controller reads meet
// them, and the suspends they lead to.
#include <optional>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "stick/state_outcome.h"
#include "engine_fixture.h"
#include "model/kernel/console_modules.h"
#include "model/devices/controller.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "platform/address.h"
#include "platform/records.h"

namespace engine_test {
namespace {

struct SlotCase {
  u32 buttons;
  int slot;
};

TEST(ButtonsToSlot, FollowsItsPrecedence) {
  const SlotCase cases[] = {
      {platform::kButtonLeft | platform::kButtonUp, 'l'},
      {platform::kButtonUp | platform::kButtonDown, 'u'},
      {platform::kButtonDown | platform::kButtonRight, 'd'},
      {platform::kButtonRight | platform::kButtonSquare, 'r'},
      {platform::kButtonSquare | platform::kButtonTriangle, 'q'},
      {platform::kButtonTriangle | platform::kButtonCross, 't'},
      {platform::kButtonCross | platform::kButtonCircle, 'x'},
      {platform::kButtonCircle | platform::kButtonStart, 'c'},
      {platform::kButtonStart, 's'},
      {platform::kButtonSelect | platform::kButtonRTrigger, -1},
      {0, -1},
  };
  for (const SlotCase& c : cases) EXPECT_EQ(ambervale::ButtonsToSlot(c.buttons), c.slot) << std::hex << c.buttons;
}

using Shortcuts = EngineScenario;

// A shortcut held across many controller reads makes one request, and the
// impose driver sees the word with the shortcut's buttons cleared and the rest kept.
TEST_F(Shortcuts, AHeldShortcutMakesOneRequestAndIsHidden) {
  boot();
  const u32 held = platform::kButtonRTrigger | platform::kButtonLeft | platform::kButtonUp | platform::kButtonHold;
  console().controller().press(held, console().now(), 400'000);
  console().runFor(150'000);
  const auto* record = platform::toPointer<platform::CtrlData>(model::imposeControllerRecord());
  EXPECT_EQ(record->buttons, static_cast<u32>(platform::kButtonHold));
  EXPECT_STREQ(ambervale::engineState().statePath, "ms0:/seplugins/SAVESTATE/ABCD12345_l.bin");
  settle();
  EXPECT_EQ(console().power().suspendCount(), 1u);
  EXPECT_TRUE(fileExists(statePath('l')));
}

TEST_F(Shortcuts, ATriggerAloneIsPassedThrough) {
  boot();
  console().controller().press(platform::kButtonRTrigger, console().now(), 200'000);
  console().runFor(150'000);
  const auto* record = platform::toPointer<platform::CtrlData>(model::imposeControllerRecord());
  EXPECT_EQ(record->buttons, static_cast<u32>(platform::kButtonRTrigger));
  settle(500'000);
  EXPECT_EQ(console().power().suspendCount(), 0u);
}

TEST_F(Shortcuts, SelectChoosesTheGlobalSet) {
  boot();
  hold(platform::kButtonRTrigger | platform::kButtonSelect | platform::kButtonStart);
  settle();
  EXPECT_TRUE(fileExists(statePath('s', true)));
  EXPECT_TRUE(fileExists("ms0:/seplugins/SAVESTATE/globalstate_s.bin"));
}

// The user's own suspend sets no alarm, touches no file, clears only the latch.
TEST_F(Shortcuts, AUsersOwnSuspendSetsNoAlarmAndWritesNothing) {
  boot();
  console().io().clearCalls();
  console().power().userSuspend();
  console().runFor(1'000'000);
  EXPECT_TRUE(console().power().asleep());
  EXPECT_FALSE(console().power().alarm().has_value());
  console().power().pressPowerSwitch();
  console().runFor(1'000'000);
  EXPECT_FALSE(console().power().asleep());
  EXPECT_EQ(console().io().callCount(model::IoCall::Open), 0u);
  EXPECT_EQ(model::powerFunctionLog().completed, 1u);
  EXPECT_EQ(ambervale::engineState().savePending, 0u);
}

// A refused load (no such file) must not latch the shortcuts until a resume
// that never comes: letting go of the buttons frees them again.
TEST_F(Shortcuts, ARefusedLoadDoesNotLockTheShortcuts) {
  boot();
  hold(platform::kButtonLTrigger | platform::kButtonCross, 100'000);
  EXPECT_EQ(console().power().suspendCount(), 0u);
  settle(200'000);
  hold(platform::kButtonRTrigger | platform::kButtonCross, 100'000);
  settle();
  EXPECT_EQ(console().power().suspendCount(), 1u);
  EXPECT_TRUE(fileExists(statePath('x')));
}

using OneRequest = EngineScenario;

// A save or load asked for while another is under way is refused, and the one
// under way goes on untouched: its state path, its file, its outcome.
TEST_F(OneRequest, ARequestWhileAnotherIsUnderWayIsRefused) {
  boot();
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDone) << "nothing asked for yet";
  EXPECT_GE(ambervale::pspLsSaveState('u', 0), 0);
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomePending);
  EXPECT_EQ(ambervale::pspLsSaveState('d', 0), ambervale::kOutcomeBusy);
  EXPECT_EQ(ambervale::pspLsLoadState('u', 1), ambervale::kOutcomeBusy);
  console().runFor(1'000'000);  // asleep, or just awake: the save is still under way
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomePending);
  EXPECT_EQ(ambervale::pspLsLoadState('u', 0), ambervale::kOutcomeBusy);
  EXPECT_STREQ(ambervale::engineState().statePath, "ms0:/seplugins/SAVESTATE/ABCD12345_u.bin");
  settle();
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDone);
  EXPECT_TRUE(fileExists(statePath('u')));
  EXPECT_FALSE(fileExists(statePath('d')));
  EXPECT_EQ(console().power().suspendCount(), 1u);

  // Free again: a load of what was saved goes through.
  EXPECT_GE(ambervale::pspLsLoadState('u', 0), 0);
  settle();
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeLoaded);
  EXPECT_EQ(console().power().suspendCount(), 2u);
  EXPECT_EQ(console().memory().read32(0x8a000008), 0xffffffffu) << "restored";
}

// Another plug-in's handler that refuses every query while it is registered.
u32 refuseQuery(u32 event, u32, u32, u32) { return event == 0x100 ? static_cast<u32>(-1) : 0; }

platform::SysEventHandler* refusingRecord(model::Console& console) {
  const ConsoleAddress address = console.memory().reserve(sizeof(platform::SysEventHandler), 4, "refusing handler");
  auto* record = reinterpret_cast<platform::SysEventHandler*>(console.memory().bytes(address, 64));
  record->size = sizeof(platform::SysEventHandler);
  record->typeMask = 0x00ffff00;
  record->handler = platform::codeAddressOf<&refuseQuery>();
  return record;
}

// A save asked for while the player's own suspend is about to begin joins it:
// the console refuses no request, and that suspend takes the snapshot.
TEST_F(OneRequest, ASaveAskedForAsThePlayersOwnSuspendBeginsJoinsIt) {
  boot();
  console().power().userSuspend();
  EXPECT_EQ(ambervale::pspLsSaveState('u', 0), 0);
  settle();
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDone);
  EXPECT_TRUE(fileExists(statePath('u')));
  EXPECT_EQ(console().power().suspendCount(), 1u);
}

// A query another handler refuses brings no suspend and no resume: the request
// ends as refused there, the hook is disarmed (the player's own next sleep
// takes no snapshot), nothing is written, and the next request is served.
TEST_F(OneRequest, QueryRefusedEndsTheRequestAndFreesTheEngine) {
  boot();
  const auto& state = ambervale::engineState();
  const u32 hookWord = console().memory().read32(state.powerHookSite);
  ASSERT_EQ(ambervale::pspLsSaveState('u', 0), 0);
  settle();
  ASSERT_TRUE(fileExists(statePath('u')));
  const u32 suspends = console().power().suspendCount();
  const std::optional<u64> woken = console().power().lastWake();
  platform::SysEventHandler* refuser = refusingRecord(console());
  ASSERT_EQ(console().power().registerHandler(refuser), 0);

  for (const bool load : {false, true}) {
    SCOPED_TRACE(load ? "load" : "save");
    EXPECT_EQ(load ? ambervale::pspLsLoadState('u', 0) : ambervale::pspLsSaveState('d', 0), 0);
    settle();
    EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeSuspendRefused);
    EXPECT_EQ(console().memory().read32(state.powerHookSite), hookWord);
    EXPECT_EQ(console().power().lastWake(), woken) << "never asleep";
  }
  EXPECT_EQ(console().power().suspendCount(), suspends + 2);
  ASSERT_EQ(console().power().unregisterHandler(refuser), 0);
  console().power().userSuspend();
  console().runFor(500'000);
  console().power().pressPowerSwitch();
  settle();
  EXPECT_FALSE(fileExists(statePath('d'))) << "the player's own sleep took no snapshot";
  EXPECT_EQ(ambervale::pspLsSaveState('d', 0), 0) << "free for the next request";
  settle();
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDone);
  EXPECT_TRUE(fileExists(statePath('d')));
}

// A save whose suspend goes by without reaching the hooked function ends as
// refused: the hook is disarmed, nothing is written.
TEST_F(OneRequest, ASuspendThatMissesTheHookEndsTheRequest) {
  boot();
  const auto& state = ambervale::engineState();
  const u32 hookWord = console().memory().read32(state.powerHookSite);
  console().power().setHookableFunction(0, 0);  // this suspend leaves the hooked function out
  EXPECT_EQ(ambervale::pspLsSaveState('u', 0), 0);
  settle();
  EXPECT_EQ(console().power().suspendCount(), 1u);
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeSuspendRefused);
  EXPECT_EQ(console().memory().read32(state.powerHookSite), hookWord);
  EXPECT_FALSE(fileExists(statePath('u')));
}

}  // namespace
}  // namespace engine_test
