// How long a player waits for a save and a load on each card speed, in the
// console's time: the engine's host build on the console model beside the toy
// game, its routines on the emulated CPU, the stick at the card's rates
// (model/io/card_speeds.h). One row a card: the state file's size, the save
// from the request to its outcome (of which the screen is dark and the file is
// written after the wake-up) and the load from the request to the game going
// on (of which the file is read before the suspend). "then" is the time from
// the resume to the outcome: the engine's settling pause, the card coming up,
// the write and the renames of the file and its screenshot.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/host/engine_module.h"
#include "model/config.h"
#include "model/console.h"
#include "model/io/card_speeds.h"
#include "model/io/io.h"
#include "model/kernel/modules.h"
#include "model/kernel/power.h"
#include "platform/records.h"
#include "stick/state_outcome.h"

namespace {

constexpr char kStateFolder[] = "ms0:/seplugins/SAVESTATE";
constexpr u64 kLongestUs = 120'000'000;

struct Row {
  u64 fileBytes = 0;
  double save = 0, saveDark = 0, saveWrite = 0;
  double load = 0, loadRead = 0, loadDark = 0;
  bool ok = false;
};

double seconds(u64 us) { return static_cast<double>(us) / 1e6; }

// The power events of the suspend after `from`: its request, its hooked call
// and its resume's end.
struct Cycle {
  u64 requested = 0, hooked = 0, resumed = 0;
};
Cycle cycleAfter(model::Console& console, u64 from) {
  Cycle c;
  for (const model::PowerEvent& e : console.power().events()) {
    if (e.time < from) continue;
    if (c.requested == 0 && e.kind == model::PowerEventKind::kSuspendRequested) c.requested = e.time;
    if (c.requested != 0 && c.hooked == 0 && e.kind == model::PowerEventKind::kHookCalled) c.hooked = e.time;
    if (c.hooked != 0 && e.kind == model::PowerEventKind::kSystemEvent && e.code == platform::kEventResumed) {
      c.resumed = e.time;
      break;
    }
  }
  return c;
}

bool untilOutcome(model::Console& console, s32 wanted) {
  return console.runUntil([] { return ambervale::pspLsGetLastResult() != ambervale::kOutcomePending; }, kLongestUs) &&
         ambervale::pspLsGetLastResult() == wanted;
}

Row measure(model::CardKind card, u64 notReadyAfterWake) {
  model::ConsoleConfig config;
  const std::string id = "ABCD-12345|";
  config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(id.begin(), id.end());
  config.card = card;
  config.cardNotReadyAfterWakeUs = notReadyAfterWake;
  model::Console console(config);
  const auto root = console.io().memoryStickRoot();
  std::filesystem::create_directories(root / "seplugins" / "SAVESTATE");
  std::ofstream(root / "seplugins" / "ambervale_umdid.prx") << "stand-in";
  ambervale::host::registerEngineFile("ambervale_umdid.prx");
  console.modules().startPlugin("ms0:/seplugins/ambervale_umdid.prx", kStateFolder);
  console.runUntil([&] { return console.modules().find("Ambervale") != nullptr; }, 1'000'000);
  console.startGame();
  console.runFor(2'000'000);

  Row row;
  const u64 saveAsked = console.now();
  if (ambervale::pspLsSaveState('u', 0) < 0 || !untilOutcome(console, ambervale::kOutcomeDone)) return row;
  const u64 saveDone = console.now();
  const Cycle save = cycleAfter(console, saveAsked);
  const auto file = console.io().hostPathOf(std::string(kStateFolder) + "/ABCD12345_u.bin");
  if (!file) return row;
  row.fileBytes = std::filesystem::file_size(*file);
  row.save = seconds(saveDone - saveAsked);
  row.saveDark = seconds(save.resumed - save.hooked);
  row.saveWrite = seconds(saveDone - save.resumed);

  console.runFor(1'000'000);
  const u64 loadAsked = console.now();
  if (ambervale::pspLsLoadState('u', 0) < 0 || !untilOutcome(console, ambervale::kOutcomeLoaded)) return row;
  const Cycle load = cycleAfter(console, loadAsked);
  row.load = seconds(load.resumed - loadAsked);
  row.loadRead = seconds(load.requested - loadAsked);
  row.loadDark = seconds(load.resumed - load.hooked);
  row.ok = true;
  return row;
}

void print(const char* name, const model::CardSpeed& speed, const Row& row) {
  if (!row.ok) {
    std::printf("%-26s  the save or load did not end done\n", name);
    return;
  }
  std::printf("%-26s %6.2f %6.2f %9.2f  %7.2f s (dark %4.2f, then %5.2f)  %6.2f s (read %5.2f, dark %4.2f)\n", name,
              speed.readBytesPerSecond / 1e6, speed.writeBytesPerSecond / 1e6, static_cast<double>(row.fileBytes) / 1e6,
              row.save, row.saveDark, row.saveWrite, row.load, row.loadRead, row.loadDark);
}

}  // namespace

int main() {
  std::printf("A player's save and load per card speed, console time (the toy game's 36 MiB capture)\n");
  std::printf("%-26s %6s %6s %9s  %-37s  %s\n", "card", "MB/s r", "MB/s w", "file MB", "save: asked to done",
              "load: asked to the game going on");
  for (const model::CardSpeed& speed : model::kCardSpeeds) {
    const model::CardKind kind = &speed == &model::kCardSpeeds[0]   ? model::CardKind::kSlow
                                 : &speed == &model::kCardSpeeds[1] ? model::CardKind::kTypical
                                                                    : model::CardKind::kFast;
    print(speed.name, speed, measure(kind, 0));
  }
  print("typical, 1.5 s to come up", model::cardSpeed(model::CardKind::kTypical),
        measure(model::CardKind::kTypical, 1'500'000));
  std::printf("\nWhere the card figures come from:\n");
  for (const model::CardSpeed& speed : model::kCardSpeeds) std::printf("  %s: %s\n", speed.name, speed.source);
  return 0;
}
