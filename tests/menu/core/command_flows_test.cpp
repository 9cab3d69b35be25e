// The command threads' flows, served for a state module that only counts its
// calls ("sleep_patch"'s stand-in), with the menu screens replaced by a script.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "menu/config/menu_settings.h"
#include "menu/core/command_threads.h"
#include "menu/core/hooks.h"
#include "model/devices/controller.h"
#include "model/devices/display.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/sleep_plugins.h"
#include "model/game/toy_game.h"
#include "platform/records.h"

namespace core_test {
namespace {

using namespace platform;  // button names

// With the default settings, holding both triggers together opens the menu, whereas one trigger
// plus a slot button makes a quick save (right) or a quick load (left).
constexpr u32 kMenuKeys = kButtonLTrigger | kButtonRTrigger;
constexpr u32 kWarningPixel = 0x000000FF;  // red, in the game's 8888 format
constexpr u32 kFrameUs = 16'683;

// What a call of the state module saw of the game.
struct CallMoment {
  bool gameFrozen = false;  // the game's main thread suspended
  bool menuFrozen = false;  // the menu's freeze in force
  bool heldThreadSuspended = false;
  u64 time = 0;
};

class Flows : public CoreTest {
 protected:
  // The menu bound to the counting stand-in, its hook on the impose driver's
  // controller read, the game running.
  void start(const std::string& extraSettings = "") {
    boot();
    writeSettings(settingsWith("StatePlugin = \"missing.prx\"\r\n" + extraSettings));
    console().modules().create(model::sleepPatchModule(true));
    ASSERT_EQ(startMenu(), 0);
    ASSERT_EQ(velmora::hookController(velmora::menuSettings().nid2), 0);
    startGame();
    model::sleepPatchCalls().onCall = [this] {
      moments.push_back({suspended(threadNamed("game_main")), core().frozen != 0, held != 0 && suspended(held),
                         console().now()});
    };
  }
  // Stops the game itself, so that its picture stays as it is.
  void stopGame() {
    console().scheduler().suspendThread(threadNamed("game_main"));
    console().scheduler().suspendThread(threadNamed("game_sound"));
    console().runFor(2 * kFrameUs);
  }
  // Presses the buttons for a few frames, then runs until the flow is done.
  void press(u32 buttons, u64 settleUs = 400'000) {
    hold(buttons, 3 * kFrameUs);
    console().runFor(settleUs);
  }
  // Every freeze asks the memory card's driver once whether the card is idle.
  usize cardQuestions() { return console().io().callCount(model::IoCall::Devctl, "mscmhc0:"); }
  // The shown frame's pixels (8888, rows 512 apart).
  std::vector<u8> shownFrame() {
    const ConsoleAddress top = console().display().frameBuffer().topAddress;
    const u8* bytes = console().memory().bytes(top, 512 * 272 * 4);
    return {bytes, bytes + 512 * 272 * 4};
  }
  // Whether a red pixel is in the notice area of the shown frame.
  bool warningShown() {
    const ConsoleAddress top = console().display().frameBuffer().topAddress;
    for (u32 y = 0; y < 24; ++y) {
      for (u32 x = 0; x < 8 * 17; ++x) {
        if (console().memory().read32(top + (y * 512 + x) * 4) == kWarningPixel) return true;
      }
    }
    return false;
  }
  // Runs until the game is frozen, then reports whether the warning showed
  // and how long the freeze lasted.
  struct Freeze {
    bool warned = false;
    u64 lasted = 0;
  };
  Freeze watchFreeze(u32 buttons) {
    console().controller().press(buttons, console().now(), 3 * kFrameUs);
    Freeze seen;
    EXPECT_TRUE(console().runUntil([&] { return core().frozen != 0; }, 500'000));
    seen.warned = warningShown();
    const u64 from = console().now();
    EXPECT_TRUE(console().runUntil([&] { return core().frozen == 0; }, 2'000'000));
    seen.lasted = console().now() - from;
    return seen;
  }
  std::vector<CallMoment> moments;
  SceUID held = 0;
};

// The BMP's pixels are the frame's (8888 in rows 512 apart).
void expectPictureOf(const std::vector<u8>& bmp, const std::vector<u8>& frame) {
  // The expected size is a 54-byte header and 391,680 bytes of pixels, 391,734 in all. A wrong
  // size leaves this helper before the loops index past the end, though the calling test carries
  // on.
  ASSERT_EQ(bmp.size(), 54u + 480u * 272u * 3u);
  ASSERT_EQ(frame.size(), 512u * 272u * 4u);
  u32 differing = 0;
  for (u32 y = 0; y < 272; ++y) {
    for (u32 x = 0; x < 480; ++x) {
      const u8* p = &frame[(y * 512 + x) * 4];
      // BMP rows run from the bottom up, so frame row 0 starts at byte 54 + 271 * 480 * 3 =
      // 390,294. A row is 1,440 bytes, a multiple of four, and needs no padding. Blue comes first
      // here, while the frame has red first.
      const u8* b = &bmp[54 + ((271 - y) * 480 + x) * 3];
      if (b[0] != p[2] || b[1] != p[1] || b[2] != p[0]) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u);
}

TEST_F(Flows, QuickSaveScreenshotThenSaveAfterTheThaw) {
  start();
  stopGame();
  const usize questionsBefore = cardQuestions();
  press(kButtonRTrigger | kButtonUp);
  ASSERT_EQ(model::sleepPatchCalls().saves, 1u);
  EXPECT_EQ(model::sleepPatchCalls().lastSlot, 'u');
  EXPECT_EQ(model::sleepPatchCalls().lastGlobal, 0);
  EXPECT_FALSE(moments.at(0).menuFrozen) << "handed over after the thaw";
  EXPECT_EQ(cardQuestions(), questionsBefore + 1) << "one freeze";
  // The notice was taken off before the picture was taken; the game, stopped
  // by someone else, stays stopped.
  expectPictureOf(readFile(shotPath('u')), shownFrame());
  EXPECT_TRUE(suspended(threadNamed("game_main")));
}

TEST_F(Flows, QuickSaveOfTheGlobalSet) {
  start();
  // Select added to the save buttons picks the global set, so the picture is globalstate_x.bmp and
  // the game's own ABCD12345_x.bmp must not appear.
  press(kButtonRTrigger | kButtonSelect | kButtonCross);
  ASSERT_EQ(model::sleepPatchCalls().saves, 1u);
  EXPECT_EQ(model::sleepPatchCalls().lastSlot, 'x');
  EXPECT_EQ(model::sleepPatchCalls().lastGlobal, 1);
  EXPECT_TRUE(fileExists(shotPath('x', true)));
  EXPECT_FALSE(fileExists(shotPath('x')));
}

TEST_F(Flows, QuickLoadOfAMissingSlotWarnsAndLoadsNothing) {
  start();
  stopGame();
  const Freeze freeze = watchFreeze(kButtonLTrigger | kButtonDown);
  EXPECT_TRUE(freeze.warned) << "STATE NOT FOUND! in the warning colour";
  EXPECT_GE(freeze.lasted, 1'000'000u) << "the warning stays a second, the game stopped";
  console().runFor(100'000);
  EXPECT_FALSE(warningShown()) << "erased";
  EXPECT_EQ(model::sleepPatchCalls().loads, 0u);
}

TEST_F(Flows, QuickLoadOfAnExistingSlotClosesItsTestHandleAndLoads) {
  start();
  writeFile(statePath('d'), "a state");
  const usize questionsBefore = cardQuestions();
  press(kButtonLTrigger | kButtonDown);
  ASSERT_EQ(model::sleepPatchCalls().loads, 1u);
  EXPECT_EQ(model::sleepPatchCalls().lastSlot, 'd');
  EXPECT_EQ(cardQuestions(), questionsBefore) << "no freeze";
  EXPECT_TRUE(console().io().openDescriptors().empty());
  EXPECT_FALSE(fileExists(shotPath('d')));
}

TEST_F(Flows, ALoadTheModuleRefusesIsShownAsAWarning) {
  start();
  writeFile(statePath('d'), "a state");
  model::sleepPatchCalls().loadResult = -1;
  // Queued without running, so that the next step can stop at the load call itself and look at the
  // freeze before the refusal is handled.
  console().controller().press(kButtonLTrigger | kButtonDown, console().now(), 3 * kFrameUs);
  ASSERT_TRUE(console().runUntil([&] { return model::sleepPatchCalls().loads == 1; }, 500'000));
  EXPECT_FALSE(moments.at(0).menuFrozen);
  // The game is held with the warning on the frame it shows, for frames on end.
  console().runFor(10 * kFrameUs);
  // Ten frames, about 167 ms, have passed since the refused load, so the freeze seen here began
  // after the hand-over, where menuFrozen was still false.
  EXPECT_TRUE(core().frozen);
  EXPECT_TRUE(suspended(threadNamed("game_main")));
  EXPECT_TRUE(warningShown()) << "STATE NOT LOADED!";
  // Then it goes on as it was.
  ASSERT_TRUE(console().runUntil([&] { return core().frozen == 0; }, 2'000'000));
  EXPECT_FALSE(warningShown());
  const u32 frame = console().game().frameCounter();
  console().runFor(10 * kFrameUs);
  // A growing frame counter shows that the game is really running again, which the cleared flag
  // alone would not prove.
  EXPECT_GT(console().game().frameCounter(), frame);
  EXPECT_EQ(model::sleepPatchCalls().loads, 1u);
}

TEST_F(Flows, ShortcutsOffDropsQuickRequests) {
  start("UseShortcutCtrl = False");
  writeFile(statePath('d'), "a state");
  const usize questionsBefore = cardQuestions();
  press(kButtonRTrigger | kButtonUp);
  press(kButtonLTrigger | kButtonDown);
  EXPECT_EQ(model::sleepPatchCalls().saves + model::sleepPatchCalls().loads, 0u);
  EXPECT_EQ(cardQuestions(), questionsBefore);
  EXPECT_FALSE(fileExists(shotPath('u')));
}

TEST_F(Flows, MenuSaveChoice) {
  start();
  menuStandIn().choose = true;
  menuStandIn().slot = 'd';
  press(kMenuKeys);
  ASSERT_EQ(menuStandIn().calls, 1u);
  EXPECT_TRUE(menuStandIn().gameSuspended);
  EXPECT_EQ(menuStandIn().target.topAddr, menuStandIn().shownTop) << "drawn where it is seen";
  EXPECT_EQ(menuStandIn().target.width, 480);
  ASSERT_EQ(model::sleepPatchCalls().saves, 1u);
  EXPECT_EQ(model::sleepPatchCalls().lastSlot, 'd');
  // Nothing but the menu suspends the game in this test, so the thread's own status is enough to
  // show that the thaw came before the save.
  EXPECT_FALSE(moments.at(0).gameFrozen);
  // The comparison uses the frame recorded during the menu call, because the game has drawn new
  // frames since the thaw.
  expectPictureOf(readFile(shotPath('d')), menuStandIn().frame);
}

TEST_F(Flows, MenuClosedWithoutAChoice) {
  start("UseDelayThread = False");
  // The attribute is one that holdUserThreads picks out. The worker sleeps in an endless loop, so
  // it is still alive whenever its suspension is checked.
  held = console().scheduler().createThread("user_worker", 0x28, 0x800000FF, [] {
    for (;;) sceKernelDelayThread(1000);
    return 0;
  });
  console().scheduler().startThread(held);
  bool heldDuringMenu = false;
  // Sampled from inside the menu call, the one moment when the hold can be seen, as the worker is
  // released again before press returns.
  menuStandIn().during = [&] { heldDuringMenu = suspended(held); };
  press(kMenuKeys);
  ASSERT_EQ(menuStandIn().calls, 1u);
  EXPECT_TRUE(heldDuringMenu);
  EXPECT_FALSE(suspended(held));
  EXPECT_FALSE(suspended(threadNamed("game_main")));
  EXPECT_EQ(model::sleepPatchCalls().saves + model::sleepPatchCalls().loads, 0u);
  EXPECT_FALSE(fileExists(shotPath('u')));
}

TEST_F(Flows, MenuLoadChoiceAfterTheThawAndTheRelease) {
  start("UseDelayThread = False");
  held = console().scheduler().createThread("user_worker", 0x28, 0x800000FF, [] {
    for (;;) sceKernelDelayThread(1000);
    return 0;
  });
  console().scheduler().startThread(held);
  menuStandIn().choose = true;
  menuStandIn().slot = 'q';
  menuStandIn().global = 1;
  menuStandIn().load = 1;
  press(kMenuKeys);
  ASSERT_EQ(model::sleepPatchCalls().loads, 1u);
  EXPECT_EQ(model::sleepPatchCalls().lastSlot, 'q');
  EXPECT_EQ(model::sleepPatchCalls().lastGlobal, 1);
  EXPECT_FALSE(moments.at(0).gameFrozen);
  // The worker has to be running again by the time the module is called, so the release comes
  // before the load and not after it.
  EXPECT_FALSE(moments.at(0).heldThreadSuspended);
  EXPECT_FALSE(fileExists(shotPath('q', true))) << "no screenshot for a load";
}

TEST_F(Flows, ResetRelaunchesTheTitle) {
  start();
  press(kButtonSelect | kButtonStart);
  // The buttons are held for three frames, yet there must be a single launch.
  ASSERT_EQ(console().io().titleLaunches().size(), 1u);
  const model::TitleLaunch& launch = console().io().titleLaunches()[0];
  EXPECT_EQ(launch.applicationType, 0x120);
  EXPECT_EQ(launch.path, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
  EXPECT_EQ(console().memory().readString(launch.record.key), "game");
}

TEST_F(Flows, StandbyTurnsTheConsoleOff) {
  start();
  press(kButtonVolUp | kButtonVolDown);
  EXPECT_TRUE(console().power().inStandby());
}

// "StatesExThread": the display hook is not placed (NID1 names nothing on
// 6.10), so OverlayFlag stays as the test sets it.
class Hotkey : public Flows {
 protected:
  void startWithoutOverlay(u8 overlayFlag, bool bound = true) {
    model::ConsoleConfig config = defaultConfig();
    config.systemVersion = 0x06010000;
    boot(config);
    writeSettings(settingsWith("StatePlugin = \"missing.prx\"\r\nStartKey2 = HOME + SELECT\r\nNID1 = 0x1"));
    console().modules().create(model::sleepPatchModule(true, bound));
    ASSERT_EQ(startMenu(), 0);
    // Set after startMenu, so that start-up can't overwrite it, and before the game runs and the
    // hotkey thread reads it.
    core().overlayFlag = overlayFlag;
    startGame();
    model::sleepPatchCalls().onCall = [this] {
      // No worker is held in these tests, so that field is fixed at false.
      moments.push_back({suspended(threadNamed("game_main")), core().frozen != 0, false, console().now()});
    };
  }
};

TEST_F(Hotkey, OpensTheMenuOnTheGamesOwnFrame) {
  startWithoutOverlay(0);
  menuStandIn().choose = true;
  menuStandIn().slot = 'q';
  press(kButtonHome | kButtonSelect, 200'000);
  ASSERT_EQ(menuStandIn().calls, 1u);
  EXPECT_TRUE(menuStandIn().gameSuspended);
  EXPECT_EQ(menuStandIn().target.width, 480);
  EXPECT_EQ(menuStandIn().target.height, 272);
  EXPECT_EQ(menuStandIn().target.bufferWidth, 512);
  EXPECT_EQ(menuStandIn().target.pixelFormat, console().config().gamePixelFormat);
  ASSERT_EQ(model::sleepPatchCalls().saves, 1u);
  EXPECT_FALSE(moments.at(0).gameFrozen);
  expectPictureOf(readFile(shotPath('q')), menuStandIn().frame);
}

TEST_F(Hotkey, DoesNothingWhileTheOverlayIsShown) {
  startWithoutOverlay(1);
  press(kButtonHome | kButtonSelect, 200'000);
  EXPECT_EQ(menuStandIn().calls, 0u);
}

TEST_F(Hotkey, EndsWithoutABinding) {
  startWithoutOverlay(0, false);
  // Finding the thread alive first gives the last check its meaning; otherwise a thread that was
  // never created would pass as one that ended.
  ASSERT_TRUE(console().scheduler().thread(threadNamed("StatesExThread")).has_value());
  press(kButtonHome | kButtonSelect, 200'000);
  EXPECT_EQ(menuStandIn().calls, 0u);
  EXPECT_FALSE(console().scheduler().thread(threadNamed("StatesExThread")).has_value());
}

}  // namespace
}  // namespace core_test
