// ambervale-demo DIR: a scripted run of the system on the console model. The
// toy game runs; the player saves with the shortcut buttons, plays on, and
// loads the state back; at each step the demo says what happened and whether
// memory came back byte for byte, and it writes pictures of the screen to DIR.
#include <cstdio>
#include <string>

#include "demo_console.h"
#include "model/modules.h"
#include "model/toy_game.h"
#include "platform/records.h"
#include "tools/amberstate/state_tool.h"

namespace {

constexpr char kEngine[] = "ms0:/seplugins/ambervale_umdid.prx";
constexpr char kStateFolder[] = "ms0:/seplugins/SAVESTATE";
constexpr char kGameId[] = "ULUS10041";

std::string slotFile(char slot) { return std::string(kStateFolder) + "/" + kGameId + "_" + slot + ".bin"; }

struct Checks {
  int failed = 0;
  void expect(demo::DemoConsole& d, bool ok, const std::string& what) {
    d.say(std::string(ok ? "  ok:   " : "  FAIL: ") + what);
    if (!ok) ++failed;
  }
};

void saveSlot(demo::DemoConsole& d, Checks& checks, char slot, u32 button, const char* buttonName) {
  const u32 before = d.snapshotFrame();
  d.say(std::string("The player holds R + ") + buttonName + ": a quick save to slot '" + slot + "'.");
  d.hold(platform::kButtonRTrigger | button, 100'000);
  d.runUntil([&] { return d.snapshotTaken() && d.snapshotFrame() != before; }, 3'000'000);
  d.say("  the console suspended; the snapshot routine compressed memory at frame " +
        std::to_string(d.snapshotFrame()) + "; the alarm wakes the console two seconds later");
  d.run(3'500'000);
  const auto file = d.readFile(slotFile(slot));
  const std::string verdict = amberstate::verifyImage(file);
  checks.expect(d, !file.empty(), "state file " + slotFile(slot) + " written, " + std::to_string(file.size()) +
                                      " bytes for 36 MiB of memory (" +
                                      std::to_string(file.empty() ? 0 : (36 * 1024 * 1024) / file.size()) + ":1)");
  checks.expect(d, verdict.empty(), "the state file would be accepted for a load" + (verdict.empty() ? "" : ": " + verdict));
}

void loadSlot(demo::DemoConsole& d, Checks& checks, char slot, u32 button, const char* buttonName, u32 savedFrame) {
  const u32 restores = d.restores();
  d.say(std::string("The player holds L + ") + buttonName + ": a quick load of slot '" + slot + "'.");
  d.hold(platform::kButtonLTrigger | button, 100'000);
  d.runUntil([&] { return d.restores() != restores; }, 3'000'000);
  checks.expect(d, d.restores() != restores, "the restore routine expanded the state over memory");
  checks.expect(d, d.lastRestoreMatched(), "main memory and the top 4 MiB of upper memory are back byte for byte");
  checks.expect(d, d.restoredFrame() == savedFrame,
                "the game is back at frame " + std::to_string(d.restoredFrame()) + " (saved at " +
                    std::to_string(savedFrame) + ")");
  d.run(3'000'000);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string pictures = argc > 1 ? argv[1] : "demo-output";
  demo::DemoConsole d(pictures);
  Checks checks;

  d.say("The console boots; the custom firmware loads the state engine beside the game.");
  d.console().modules().startPlugin(kEngine, kStateFolder);
  d.console().startGame();
  d.run(2'000'000);
  d.say("The game runs: frame " + std::to_string(d.console().game().frameCounter()) + ".");
  d.picture("01-game", "the toy game running");

  saveSlot(d, checks, 'u', platform::kButtonUp, "UP");
  const u32 savedU = d.snapshotFrame();
  d.say("The game goes on; the player plays for a while.");
  d.run(4'000'000);
  d.say("  now at frame " + std::to_string(d.console().game().frameCounter()) + ".");
  d.picture("02-game-later", "the game, later than the save");

  loadSlot(d, checks, 'u', platform::kButtonUp, "UP", savedU);
  d.picture("03-after-load", "the game after the load: the saved moment");

  saveSlot(d, checks, 'x', platform::kButtonCross, "CROSS");
  const u32 savedX = d.snapshotFrame();
  d.run(2'000'000);
  loadSlot(d, checks, 'x', platform::kButtonCross, "CROSS", savedX);
  d.picture("04-after-second-load", "the game after a load that followed a load");

  d.say(checks.failed == 0 ? "Everything came back as it was." : std::to_string(checks.failed) + " checks failed.");
  return checks.failed == 0 ? 0 : 1;
}
