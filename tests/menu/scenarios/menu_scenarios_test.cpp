// The player's view: the firmware loads the menu beside the toy game, the
// menu loads and binds the engine, and everything is driven by the buttons,
// with the real suspend routines on the emulated CPU.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "menu/config/menu_settings.h"
#include "menu/core/menu_state.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/notice_backup.h"
#include "model/devices/controller.h"
#include "model/devices/display.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "model/game/toy_game.h"
#include "platform/records.h"
#include "scenario_fixture.h"

namespace scenario_test {
namespace {

using namespace platform;  // button names

constexpr u32 kOpenMenu = kButtonLTrigger | kButtonRTrigger;
// SwapButtons is true in the default settings file: CROSS confirms.
constexpr u32 kConfirm = kButtonCross;
constexpr u32 kWhite = 0x00FFFFFF;
constexpr u32 kRed = 0x000000FF;
// "Wait a moment": 13 characters of the notice box, 8 pixels each, 24 high.
constexpr u32 kNoticeWidth = 8 * 13;
constexpr u32 kNoticeHeight = 24;

u32 pixelOf(const std::vector<u8>& frame, u32 x, u32 y) {
  u32 value = 0;
  std::memcpy(&value, &frame[(y * 512 + x) * 4], 4);
  return value;
}

// Pixels that differ between two frames outside the notice box.
u32 differingOutsideNotice(const std::vector<u8>& a, const std::vector<u8>& b) {
  u32 differing = 0;
  for (u32 y = 0; y < 272; ++y) {
    for (u32 x = 0; x < 480; ++x) {
      if (x < kNoticeWidth && y < kNoticeHeight) continue;
      if (pixelOf(a, x, y) != pixelOf(b, x, y)) ++differing;
    }
  }
  return differing;
}

class MenuScenario : public Scenario {
 protected:
  bool warningOnScreen() {
    const std::vector<u8> frame = shownFrame();
    for (u32 y = 0; y < kNoticeHeight; ++y) {
      for (u32 x = 0; x < 8 * 17; ++x) {
        if (pixelOf(frame, x, y) == kRed) return true;
      }
    }
    return false;
  }
  // The slot line the menu shows for a state file: its name and its time.
  std::string expectedSlotLine(int number, char slot) {
    platform::IoStat stat{};
    EXPECT_GE(console().io().getstat(statePath(slot).c_str(), &stat), 0);
    const platform::DateTime& t = stat.modificationTime;
    char line[64];
    std::snprintf(line, sizeof line, "SLOT%d: %s_%c %02u/%02u/%04u %02u:%02u", number, core_test::kGameId, slot,
                  t.day, t.month, t.year, t.hour, t.minute);
    return line;
  }
};

TEST_F(MenuScenario, SaveFromTheMenuThenLoadFromItBringsTheSavedMomentBack) {
  bootAndPlay();
  watchSuspends();
  stopGame();  // so that the picture under the menu stays put
  const std::vector<u8> picture = shownFrame();

  tap(kOpenMenu, 4, 4);
  ASSERT_EQ(core().menuRequest, 1);
  EXPECT_EQ(pixelOf(shownFrame(), 0, 0), kWhite) << "the menu's panel on the shown frame";
  EXPECT_FALSE(suspended(threadNamed("SceImposeDriver"))) << "a boot thread runs on";
  tap(kConfirm);  // LOCAL SAVE MODE, the first mode
  tap(kConfirm);  // SLOT1, letter 'u'
  ASSERT_TRUE(console().runUntil([&] { return snapshotTaken; }, 3'000'000)) << console().power().eventLog();

  // The screenshot shows the frozen frame with the menu gone: the game's
  // image was put back (only the erased notice differs).
  const std::vector<u8> afterMenu = shownFrame();
  EXPECT_EQ(differingOutsideNotice(afterMenu, picture), 0u);
  settle();
  const std::vector<u8> state = readFile(statePath('u'));
  ASSERT_GT(state.size(), 64u) << "the engine wrote the state";
  // The picture takes the slot's name together with the state.
  EXPECT_EQ(differingPixels(readFile(shotPath('u')), afterMenu), 0u);

  resumeGame();
  console().runFor(300'000);
  EXPECT_GT(console().game().frameCounter(), snapshotFrame + 10);

  restoring = true;
  tap(kOpenMenu, 4, 4);
  tap(kButtonDown, 2, 3);
  tap(kButtonDown, 2, 3);  // LOCAL LOAD MODE, the third mode
  tap(kConfirm);
  // The slot screen lists the state with its time and size, and shows its thumbnail.
  const velmora::SlotState& slots = velmora::menuState().ui.slots;
  EXPECT_EQ(std::string(slots.slotLines[0]), expectedSlotLine(1, 'u'));
  char size[16];
  std::snprintf(size, sizeof size, "< %5d KB >", static_cast<int>(state.size() / 1024));
  EXPECT_EQ(std::string(slots.sizeLines[0]), size);
  EXPECT_NE(slots.thumbnailCache[0].pixels, 0u);
  // It comes a few rows a frame, then shows.
  ASSERT_TRUE(console().runUntil([] { return !velmora::thumbnailLoadUnderWay(); }, 1'000'000));
  console().runFor(50'000);
  EXPECT_NE(pixelOf(shownFrame(), 120, 200), 0u) << "the thumbnail, not the plain black box";
  tap(kConfirm);
  ASSERT_TRUE(console().runUntil([&] { return restoreTaken; }, 4'000'000)) << console().power().eventLog();
  EXPECT_EQ(restoreDifference, 0u) << std::hex << restoreDifference << " "
                                   << console().memory().describe(restoreDifference);
  EXPECT_EQ(restoredFrame, snapshotFrame);
  // The saved system finishes its own suspend, wakes, and plays on. It is
  // the moment the test had stopped the game in, so the game's threads are
  // suspended again, as their records were at the save.
  ASSERT_TRUE(console().runUntil([&] { return !console().power().suspending(); }, 4'000'000));
  EXPECT_TRUE(suspended(threadNamed("game_main")));
  resumeGame();
  EXPECT_TRUE(console().runUntil([&] { return console().game().frameCounter() > snapshotFrame + 10; }, 4'000'000))
      << console().scheduler().describeThreads();
}

TEST_F(MenuScenario, QuickSaveAndQuickLoadOfTheGlobalSet) {
  bootAndPlay();
  watchSuspends();
  // Nothing saved yet: the load is refused by the menu itself.
  tap(kButtonLTrigger | kButtonSelect | kButtonUp);
  console().runFor(1'300'000);  // the warning's second
  EXPECT_EQ(console().power().suspendCount(), 0u);

  tap(kButtonRTrigger | kButtonSelect | kButtonUp);
  ASSERT_TRUE(console().runUntil([&] { return snapshotTaken; }, 3'000'000)) << console().power().eventLog();
  settle();
  EXPECT_TRUE(fileExists(statePath('u', true)));
  EXPECT_TRUE(fileExists(shotPath('u', true)));
  EXPECT_FALSE(fileExists(statePath('u')));
  const u32 suspends = console().power().suspendCount();

  restoring = true;
  tap(kButtonLTrigger | kButtonSelect | kButtonUp);
  ASSERT_TRUE(console().runUntil([&] { return restoreTaken; }, 4'000'000)) << console().power().eventLog();
  EXPECT_EQ(restoreDifference, 0u) << std::hex << restoreDifference;
  EXPECT_EQ(restoredFrame, snapshotFrame);
  EXPECT_EQ(console().power().suspendCount(), suspends + 1);
}

// Vertical blanks at which the shown frame carried a notice with this text.
class SuccessNotices : public MenuScenario {
 protected:
  void runWatching(u64 microseconds) {
    const u64 end = console().now() + microseconds;
    while (console().now() < end) {
      console().runFor(model::Display::nextVblankAfter(console().now()) - console().now());
      const velmora::NoticeBackup& notice = velmora::menuState().ui.notice;
      if (notice.up != 0 && notice.target.topAddr == console().display().frameBuffer().topAddress) {
        ++framesShowing[notice.text];
      }
    }
  }
  std::map<std::string, u32> framesShowing;
};

// A save and a load that went through are each said for one frame, once the
// engine reports them: the load's by the restored memory, which was waiting
// for its own save when its image was taken.
TEST_F(SuccessNotices, ASaveAndALoadThatWentThroughAreSaidForAFrame) {
  bootAndPlay();
  watchSuspends();
  tap(kButtonRTrigger | kButtonUp);
  runWatching(5'000'000);
  ASSERT_TRUE(snapshotTaken);
  EXPECT_TRUE(fileExists(statePath('u')));
  EXPECT_GE(framesShowing["STATE SAVED"], 1u);
  EXPECT_LE(framesShowing["STATE SAVED"], 2u) << "no longer than a frame's notice";
  EXPECT_EQ(framesShowing["STATE LOADED"], 0u);
  EXPECT_EQ(core().frozen, 0);

  framesShowing.clear();
  restoring = true;
  tap(kButtonLTrigger | kButtonUp);
  runWatching(6'000'000);
  ASSERT_TRUE(restoreTaken);
  EXPECT_EQ(restoreDifference, 0u);
  EXPECT_GE(framesShowing["STATE LOADED"], 1u);
  EXPECT_LE(framesShowing["STATE LOADED"], 2u);
  EXPECT_EQ(framesShowing["STATE SAVED"], 0u) << "the restored save's wait hears of the load";
  EXPECT_EQ(core().frozen, 0);
}

TEST_F(MenuScenario, AStateFileTheEngineRefusesLeavesTheGameRunningWithAWarning) {
  bootAndPlay();
  writeFile(statePath('c'), std::string(4096, 'x'));
  const std::vector<u8> damaged = readFile(statePath('c'));
  console().controller().press(kButtonLTrigger | kButtonCircle, console().now(), 3 * kFrameUs);
  ASSERT_TRUE(console().runUntil([&] { return core().frozen != 0; }, 500'000));
  console().runFor(5 * kFrameUs);
  EXPECT_TRUE(warningOnScreen()) << "STATE NOT LOADED!";
  ASSERT_TRUE(console().runUntil([&] { return core().frozen == 0; }, 2'000'000));
  const u32 frame = console().game().frameCounter();
  console().runFor(300'000);
  EXPECT_GT(console().game().frameCounter(), frame + 10);
  EXPECT_EQ(console().power().suspendCount(), 0u);
  EXPECT_EQ(readFile(statePath('c')), damaged);
}

// A save whose state cannot be written (the stick refuses it) is told to the
// player as soon as the engine knows, and the slot keeps its old state and
// its old picture: the new picture never takes the slot's name.
TEST_F(MenuScenario, ASaveThatCannotBeWrittenShowsAWarningAndKeepsTheSlot) {
  bootAndPlay();
  writeFile(statePath('u'), "the old state");
  writeFile(shotPath('u'), "the old picture");
  console().io().injectFault([] {
    model::IoFault fault = model::IoFault::failing(model::IoCall::Write, "_u.new", -1);
    fault.everyTimeAfter = true;
    return fault;
  }());
  tap(kButtonRTrigger | kButtonUp);
  ASSERT_TRUE(console().runUntil([&] { return warningOnScreen(); }, 6'000'000)) << "STATE NOT SAVED!";
  ASSERT_TRUE(console().runUntil([&] { return core().frozen == 0; }, 2'000'000));
  EXPECT_EQ(console().power().suspendCount(), 1u);
  auto bytes = [](const std::string& text) { return std::vector<u8>(text.begin(), text.end()); };
  EXPECT_EQ(readFile(statePath('u')), bytes("the old state"));
  EXPECT_EQ(readFile(shotPath('u')), bytes("the old picture"));
  EXPECT_FALSE(console().io().hostPathOf(std::string(core_test::kStateDir) + "/ABCD12345_u.bmn").has_value());
}

TEST_F(MenuScenario, ResetAndStandbyFromTheMenu) {
  bootAndPlay();
  tap(kOpenMenu, 4, 4);
  ASSERT_EQ(core().menuRequest, 1);
  EXPECT_TRUE(suspended(threadNamed("game_main")));
  EXPECT_FALSE(suspended(console().power().serviceThread()));
  const u32 sets = console().display().frameBufferSets();
  console().runFor(3 * kFrameUs);
  EXPECT_GT(console().display().frameBufferSets(), sets) << "the overlay's calls go on";

  tap(kButtonSelect | kButtonStart, 3, 6);
  ASSERT_EQ(console().io().titleLaunches().size(), 1u);
  const model::TitleLaunch& launch = console().io().titleLaunches()[0];
  EXPECT_EQ(launch.applicationType, 0x120);
  EXPECT_EQ(console().memory().readString(launch.record.arguments), "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
  EXPECT_EQ(console().memory().readString(launch.record.key), "game");
  // The model relaunches nothing: the menu closes and the game goes on.
  console().runFor(100'000);
  EXPECT_FALSE(suspended(threadNamed("game_main")));
  EXPECT_EQ(core().menuRequest, 0);

  tap(kOpenMenu, 4, 4);
  ASSERT_EQ(core().menuRequest, 1);
  tap(kButtonVolUp | kButtonVolDown, 3, 6);
  EXPECT_TRUE(console().power().inStandby());
}

TEST_F(MenuScenario, AfterTheFirstResumeEveryOpeningReadsTheSettingsAgain) {
  bootAndPlay();
  writeSettings(core_test::settingsWith("SwapButtons = False"));
  tap(kOpenMenu, 4, 4);
  tap(kButtonHome);  // close
  EXPECT_EQ(velmora::selectButton(), kButtonCross) << "read only at start-up so far";

  console().power().userSuspend();
  console().runFor(100'000);
  console().power().pressPowerSwitch();
  console().runFor(200'000);
  ASSERT_EQ(core().resumeSeen, 1);
  tap(kOpenMenu, 4, 4);
  EXPECT_EQ(velmora::selectButton(), kButtonCircle);
  tap(kButtonCircle);  // now it confirms: LOCAL SAVE MODE's slot screen lists the slots
  EXPECT_EQ(std::string(velmora::menuState().ui.slots.slotLines[0]), "SLOT1: NOT FOUND");
  tap(kButtonHome);
  console().runFor(100'000);
  EXPECT_EQ(core().menuRequest, 0);
  EXPECT_FALSE(suspended(threadNamed("game_main")));
}

}  // namespace
}  // namespace scenario_test
