// ambervale-demo DIR: a scripted run of the whole system on the console model.
// The custom firmware loads the menu beside the toy game; the menu loads the
// state engine. The player saves from the menu, plays on, quick-saves to
// another slot, loads the first from the menu and quick-loads the second. At
// each step the demo says what happened and whether memory came back byte for
// byte, and it writes pictures of the screen to DIR.
#include <cstdio>
#include <string>

#include "demo_console.h"
#include "model/controller.h"
#include "model/modules.h"
#include "model/toy_game.h"
#include "platform/records.h"
#include "tools/amberstate/state_tool.h"

namespace {

using namespace platform;  // button names

constexpr char kMenu[] = "ms0:/seplugins/velmora_glint_mod.prx";
// The default settings keep state files in the memory stick's PSP folder.
constexpr char kStateFolder[] = "ms0:/PSP/SAVESTATE";
constexpr char kGameId[] = "ULUS10041";
constexpr u64 kFrameUs = 16'683;
constexpr u32 kOpenMenu = kButtonLTrigger | kButtonRTrigger;
constexpr u32 kConfirm = kButtonCross;  // the default settings swap CIRCLE and CROSS

std::string slotFile(char slot, const char* ending = "bin") {
  return std::string(kStateFolder) + "/" + kGameId + "_" + slot + "." + ending;
}

struct Checks {
  int failed = 0;
  void expect(demo::DemoConsole& d, bool ok, const std::string& what) {
    d.say(std::string(ok ? "  ok:   " : "  FAIL: ") + what);
    if (!ok) ++failed;
  }
};

// Buttons held for some frames, then let go, as a player presses them.
void tap(demo::DemoConsole& d, u32 buttons, int frames = 3, int after = 4) {
  d.hold(buttons, static_cast<u64>(frames) * kFrameUs);
  d.run(static_cast<u64>(after) * kFrameUs);
}

void checkStateFile(demo::DemoConsole& d, Checks& checks, char slot) {
  const auto file = d.readFile(slotFile(slot));
  const std::string verdict = amberstate::verifyImage(file);
  checks.expect(d, !file.empty(), "state file " + slotFile(slot) + ": " + std::to_string(file.size()) +
                                      " bytes for 36 MiB of memory");
  checks.expect(d, verdict.empty(), "amberstate verify accepts it" + (verdict.empty() ? "" : ": " + verdict));
  checks.expect(d, !d.readFile(slotFile(slot, "bmp")).empty(), "its screenshot " + slotFile(slot, "bmp") + " is beside it");
}

void waitForSnapshot(demo::DemoConsole& d, u32 snapshotsBefore) {
  d.runUntil([&] { return d.snapshots() != snapshotsBefore; }, 4'000'000);
  d.say("  the console suspended; the snapshot routine compressed memory at frame " +
        std::to_string(d.snapshotFrame()) + "; the alarm wakes the console two seconds later");
  d.run(3'500'000);
}

void checkRestore(demo::DemoConsole& d, Checks& checks, u32 restoresBefore, char slot, u32 savedFrame) {
  d.runUntil([&] { return d.restores() != restoresBefore; }, 4'000'000);
  checks.expect(d, d.restores() != restoresBefore && d.lastRestorePath() == slotFile(slot),
                "the restore routine expanded " + d.lastRestorePath() + " over memory");
  checks.expect(d, d.lastRestoreMatched(), "main memory and the top 4 MiB of upper memory are back byte for byte");
  checks.expect(d, d.restoredFrame() == savedFrame, "the game is back at frame " + std::to_string(d.restoredFrame()) +
                                                        " (saved at " + std::to_string(savedFrame) + ")");
  d.run(3'000'000);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string pictures = argc > 1 ? argv[1] : "demo-output";
  demo::DemoConsole d(pictures);
  Checks checks;

  d.say("The console boots; the custom firmware loads the menu beside the game, and the menu loads the engine.");
  d.console().modules().startPlugin(kMenu);
  d.console().startGame();
  d.run(2'000'000);
  d.say("The game runs: frame " + std::to_string(d.console().game().frameCounter()) + ".");
  d.picture("01-game", "the toy game running");

  d.say("The player holds L + R: the menu opens over the frozen game.");
  tap(d, kOpenMenu, 4, 6);
  d.picture("02-mode-screen", "the mode screen");
  tap(d, kConfirm, 3, 6);
  d.say("LOCAL SAVE MODE: the slot screen.");
  d.picture("03-slot-screen-save", "the slot screen of LOCAL SAVE MODE");
  d.say("The player picks SLOT1: a screenshot, then the engine saves slot 'u'.");
  u32 snapshots = d.snapshots();
  d.console().controller().press(kConfirm, d.console().now(), 3 * kFrameUs);
  d.run(5 * kFrameUs);
  d.picture("04-saving-notice", "the notice while the save is handed to the engine");
  waitForSnapshot(d, snapshots);
  const u32 savedU = d.snapshotFrame();
  checkStateFile(d, checks, 'u');

  d.say("The game goes on; the player plays for a while.");
  d.run(3'000'000);
  d.say("The player holds R + CROSS: a quick save to slot 'x'.");
  snapshots = d.snapshots();
  tap(d, kButtonRTrigger | kButtonCross);
  waitForSnapshot(d, snapshots);
  const u32 savedX = d.snapshotFrame();
  checkStateFile(d, checks, 'x');
  d.run(3'000'000);
  d.say("  now at frame " + std::to_string(d.console().game().frameCounter()) + ".");
  d.picture("05-game-later", "the game, later than both saves");

  d.say("The player opens the menu, goes down to LOCAL LOAD MODE and picks SLOT1.");
  tap(d, kOpenMenu, 4, 6);
  tap(d, kButtonDown, 2, 3);
  tap(d, kButtonDown, 2, 3);
  tap(d, kConfirm, 3, 6);
  d.picture("06-slot-screen-load", "the slot screen of LOCAL LOAD MODE, with dates, sizes and the thumbnail");
  u32 restores = d.restores();
  tap(d, kConfirm);
  checkRestore(d, checks, restores, 'u', savedU);
  d.picture("07-after-menu-load", "the game after the load from the menu: the moment of the first save");

  d.say("The player holds L + CROSS: a quick load of slot 'x'.");
  restores = d.restores();
  tap(d, kButtonLTrigger | kButtonCross);
  checkRestore(d, checks, restores, 'x', savedX);
  d.picture("08-after-quick-load", "the game after the quick load: the moment of the quick save");

  d.say(checks.failed == 0 ? "Everything came back as it was." : std::to_string(checks.failed) + " checks failed.");
  return checks.failed == 0 ? 0 : 1;
}
