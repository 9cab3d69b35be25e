// ambervale-demo [--modules DIR | --host-modules] OUTPUT: a scripted session
// of the whole system on the console model. The custom firmware loads the
// menu from the memory stick beside the game, a user-mode module in machine
// code (console/game), and the menu loads the engine: by default the shipped
// files of DIR (dist/), all on the model's emulated CPU. The player saves from the menu, quick-saves, tries an empty slot and a
// damaged file, loads from the menu and quick-loads. Each step is told and
// checked; pictures of each step land in OUTPUT, and the memory stick stays
// there as OUTPUT/ms0 for the player to look at.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo_console.h"
#include "model/console.h"
#include "model/devices/controller.h"
#include "model/game/game.h"
#include "model/io/card_speeds.h"
#include "model/kernel/modules.h"
#include "model/kernel/power.h"
#include "platform/records.h"
#include "screenshot_check.h"
#include "tools/amberstate/state_tool.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;  // button names

// The default settings keep the state files in the memory stick's PSP folder.
constexpr char kStateFolder[] = "ms0:/PSP/SAVESTATE";
constexpr char kGameId[] = "ULUS10041";
// One display frame, 1,000,000 / 16,683 being about 59.94 a second; waits written as a number of
// frames are multiplied by it.
constexpr u64 kFrameUs = 16'683;
constexpr u32 kOpenMenu = kButtonLTrigger | kButtonRTrigger;
constexpr u32 kConfirm = kButtonCross;  // the default settings swap CIRCLE and CROSS
// The menu's colours carry no alpha; the game's pixels are opaque.
constexpr u32 kAlphaMask = 0xff000000;
// shownPixel is compared as a whole word, so the zero alpha counts: the game's own opaque red,
// 0xff0000ff, does not match.
constexpr u32 kWarningPixel = 0x000000ff;  // red, as the menu writes it in 8888

// slotFile('u') gives "ms0:/PSP/SAVESTATE/ULUS10041_u.bin". That is a console path, for
// DemoConsole::readFile; steps that touch the stick as a folder build the same name below
// d.stick() instead.
std::string slotFile(char slot, const char* ending = "bin") {
  return std::string(kStateFolder) + "/" + kGameId + "_" + slot + "." + ending;
}

// A failed check does not stop the session: it is told and counted, and the count decides the
// closing line and the exit code.
struct Checks {
  int failed = 0;
  void expect(demo::DemoConsole& d, bool ok, const std::string& what) {
    d.say(std::string(ok ? "  ok:   " : "  FAIL: ") + what);
    if (!ok) ++failed;
  }
};

// Buttons held for some frames, then let go, as a player presses them.
void tap(demo::DemoConsole& d, u32 buttons, int frames = 3, int after = 6) {
  // hold runs the console through the press as well as scheduling it. With the defaults 3 * 16,683
  // = 50,049 us pass with the buttons down and another 100,098 us with them up, so the next tap is
  // seen as a new press.
  d.hold(buttons, static_cast<u64>(frames) * kFrameUs);
  d.run(static_cast<u64>(after) * kFrameUs);
}
// Schedules the press without advancing the console's time. Use it, not tap, where the caller has
// to watch from the very first frame, for a short notice or for the suspend that follows.
void press(demo::DemoConsole& d, u32 buttons) {
  d.console().controller().press(buttons, d.console().now(), 3 * kFrameUs);
}

// Tells the menu from the game by alpha alone, so it needs a frame of four bytes a pixel:
// shownPixel returns a 16-bit pixel with nothing in its upper half, and the test would then hold
// for the game too.
bool menuAtTopLeft(demo::DemoConsole& d) { return (d.shownPixel(1, 1) & kAlphaMask) == 0; }
// Searches rows 8 to 15 and columns 8 to 109 for a single pixel of the warning's red. One is
// enough, so the check depends on neither the letters' shapes nor the exact wording.
bool warningAtTopLeft(demo::DemoConsole& d) {
  for (u32 y = 8; y < 16; ++y) {
    for (u32 x = 8; x < 8 + 6 * 17; ++x) {
      if (d.shownPixel(x, y) == kWarningPixel) return true;
    }
  }
  return false;
}

// The notice of the step on the shown frame at a vertical blank, pictured.
void pictureNotice(demo::DemoConsole& d, Checks& checks, bool warning, const std::string& name,
                   const std::string& text) {
  // Tested at each vertical blank for up to two seconds of console time. What is recognised is the
  // colour at the top left; `text` goes into the report and the caption.
  const bool seen =
      d.runUntilShown([&] { return warning ? warningAtTopLeft(d) : menuAtTopLeft(d); }, 2'000'000);
  checks.expect(d, seen, "\"" + text + "\" is on the screen for a displayed frame");
  // Taken before the console runs on, so the picture holds the very frame in which the notice was
  // seen.
  if (seen) d.picture(name, "\"" + text + "\"");
}

std::string seconds(u64 microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(microseconds) / 1e6);
  return text;
}

// Where the console's time went in the suspend that began at or after `from`:
// the request, the hooked function, the sleep, the wake-up, the resume.
struct SuspendTimes {
  // A time of 0 means the event was not met; `complete` is set once the resume has been found.
  u64 requested = 0, hooked = 0, asleep = 0, woken = 0, resumed = 0;
  bool complete = false;
};

// Walks the power log, which also holds the earlier suspends, hence `from`. The log has to be in
// order of time, because the walk ends at the first resume after the request.
SuspendTimes suspendTimes(demo::DemoConsole& d, u64 from) {
  SuspendTimes t;
  bool seenRequest = false;
  for (const model::PowerEvent& e : d.console().power().events()) {
    if (e.time < from) continue;
    // The first request opens the record, and the other events count from there on, so what is
    // left of an earlier suspend cannot fill in a field.
    if (!seenRequest && e.kind == model::PowerEventKind::kSuspendRequested) {
      t.requested = e.time;
      seenRequest = true;
    } else if (seenRequest && e.kind == model::PowerEventKind::kHookCalled) {
      t.hooked = e.time;
    } else if (seenRequest && e.kind == model::PowerEventKind::kAsleep) {
      t.asleep = e.time;
    } else if (seenRequest && (e.kind == model::PowerEventKind::kWokenByAlarm ||
                               e.kind == model::PowerEventKind::kWokenBySwitch)) {
      t.woken = e.time;
    } else if (seenRequest && e.kind == model::PowerEventKind::kSystemEvent && e.code == platform::kEventResumed) {
      // System events of other codes pass by. Stopping at the resume keeps a later suspend from
      // overwriting these times.
      t.resumed = e.time;
      t.complete = true;
      break;
    }
  }
  return t;
}

void tellSuspendTimes(demo::DemoConsole& d, const SuspendTimes& t) {
  // The times are unsigned, so differences taken from a record with missing events could wrap
  // round to huge numbers.
  if (!t.complete) return;
  // The dark time runs from the hooked function to the resume, not from the moment of sleep:
  // hooked at 10.0 s, asleep at 10.2 s and resumed at 12.5 s gives 0.2 s for the routine and 2.5 s
  // dark.
  d.say("  console time: asked at " + seconds(t.requested) + "; the hooked function at " + seconds(t.hooked) +
        ", asleep at " + seconds(t.asleep) + " (the routine and the power-off took " + seconds(t.asleep - t.hooked) +
        "); woken at " + seconds(t.woken) + ", resumed at " + seconds(t.resumed) + "; dark for " +
        seconds(t.resumed - t.hooked));
}

// Runs until the save has put its state file and screenshot in place (the
// new file renamed to the slot's name); the console time then.
u64 untilStateFileInPlace(demo::DemoConsole& d, char slot) {
  // The host's view of kStateFolder; the two have to name the same place.
  const fs::path folder = d.stick() / "PSP" / "SAVESTATE";
  const std::string name = std::string(kGameId) + "_" + slot;
  d.runUntil([&] {
    // The .new and .bmn files are the state and the screenshot still under their temporary names.
    // Both have to be gone and both final names present before the save counts as finished.
    return fs::exists(folder / (name + ".bin")) && !fs::exists(folder / (name + ".new")) &&
           fs::exists(folder / (name + ".bmp")) && !fs::exists(folder / (name + ".bmn"));
  }, 20'000'000);
  // After twenty seconds without success this is just the time at which the wait gave up;
  // checkStateFile then reports an empty or absent state file.
  return d.console().now();
}

void checkStateFile(demo::DemoConsole& d, Checks& checks, char slot) {
  d.runUntil([&] { return !d.readFile(slotFile(slot)).empty(); }, 4'000'000);
  const std::vector<u8> file = d.readFile(slotFile(slot));
  // An empty verdict means the image was accepted; otherwise it holds the reason, which goes into
  // the check's line.
  const std::string verdict = amberstate::verifyImage(file);
  checks.expect(d, !file.empty(), "state file " + slotFile(slot) + ": " + std::to_string(file.size()) +
                                      " bytes for 36 MiB of memory");
  checks.expect(d, verdict.empty(), "amberstate verify accepts it" + (verdict.empty() ? "" : ": " + verdict));
  const std::vector<u8> shot = d.readFile(slotFile(slot, "bmp"));
  const u32 frame = d.saved(slot).frame;
  // The screenshot is taken before the suspend, so its frame may be at most 600 before the saved
  // one and not after it. Saved at 900, the range is 300 to 900; saved at 500 it is 0 to 500, as
  // the unsigned subtraction would wrap.
  const std::optional<u32> shown = demo::sceneFrameOfScreenshot(shot, frame > 600 ? frame - 600 : 0, frame);
  checks.expect(d, shown.has_value(),
                "its screenshot " + slotFile(slot, "bmp") + " is the game's own picture" +
                    (shown ? " of frame " + std::to_string(*shown) : "") + ", no notice and no patch in it");
}

// Before pressing the buttons the caller has to read suspends(), call expectSave and note the
// time. The hooked call uses up the expectation, and a count read too late would leave this
// waiting for another suspend.
void saveMoment(demo::DemoConsole& d, Checks& checks, u32 suspendsBefore, char slot, const std::string& name,
                u64 asked) {
  // onHookedCall raises the counter and captures the moment in the same call, so saved(slot) is
  // filled when this wait ends.
  const bool suspended = d.runUntil([&] { return d.suspends() != suspendsBefore; }, 4'000'000);
  checks.expect(d, suspended, "the console suspended; the snapshot routine took the moment of frame " +
                                  std::to_string(d.saved(slot).frame));
  d.picture(name, "the saved moment of slot " + std::string(1, slot) + ", drawn from the game's memory",
            d.saved(slot).picture);
  d.say("  the alarm wakes the console two seconds later; the engine writes the file");
  const u64 written = untilStateFileInPlace(d, slot);
  // Read after the file is in place: the engine writes it once the console has resumed, so by now
  // the log holds the whole suspend.
  const SuspendTimes times = suspendTimes(d, asked);
  tellSuspendTimes(d, times);
  d.say("  the state file written by " + seconds(written) + ": " + seconds(written - times.resumed) +
        " after the resume, " + seconds(written - times.requested) + " from the request on a " +
        model::cardSpeed(model::CardKind::kTypical).name + " card");
  checkStateFile(d, checks, slot);
}

// Needs the same preparation as saveMoment, with expectLoad, and a moment already saved for the
// slot, since memory, frame and picture are compared with it.
void loadMoment(demo::DemoConsole& d, Checks& checks, u32 suspendsBefore, char slot, const std::string& name,
                const std::string& after, u64 asked) {
  // Longer than the wait of a save, because the state file is read from the card before the
  // suspend is asked for.
  const bool restored = d.runUntil([&] { return d.suspends() != suspendsBefore; }, 8'000'000);
  checks.expect(d, restored, "the restore routine expanded " + slotFile(slot) + " over memory");
  // The difference starts as 0xffffffff, so a first load that never reaches the hooked call cannot
  // pass as identical.
  checks.expect(d, d.restoreDifference() == 0, "main memory and the top 4 MiB of upper memory are back byte for byte");
  checks.expect(d, d.restored().frame == d.saved(slot).frame,
                "the game is back at frame " + std::to_string(d.restored().frame) + " (saved at " +
                    std::to_string(d.saved(slot).frame) + ")");
  d.picture(name, "the restored moment of slot " + std::string(1, slot) + ", drawn from the game's memory",
            d.restored().picture);
  checks.expect(d, d.restored().picture == d.saved(slot).picture,
                "the restored picture is the saved one pixel for pixel");
  // The alarm wakes the restored console; the game goes on from there, its
  // frames numbered on from the saved one.
  d.runUntil([&] { return !d.console().power().suspending(); }, 6'000'000);
  // Read as soon as the suspend is over, before the game draws again. For a moment saved at frame
  // 742 this has to be 742 and the next change 743; a skipped or restarted count fails the check
  // below.
  const u32 resumed = d.console().game().frameCounter();
  d.runUntil([&] { return d.console().game().frameCounter() != resumed; }, 1'000'000);
  checks.expect(d, resumed == d.saved(slot).frame && d.console().game().frameCounter() == resumed + 1,
                "the game's next frame is " + std::to_string(d.console().game().frameCounter()) +
                    ", one on from the saved frame: its threads go on with their saved registers");
  // About sixty frames, so that the picture below shows the game moved on and not the restored
  // moment again.
  d.run(1'000'000);
  const SuspendTimes times = suspendTimes(d, asked);
  // In a load the suspend request follows the reading of the file, so the request's time less
  // `asked` is the reading time: asked at 30.0 s and requested at 33.2 s means 3.2 s.
  if (times.complete) {
    d.say("  console time: the state file read by " + seconds(times.requested) + ", " +
          seconds(times.requested - asked) + " after the load was asked for on a " +
          model::cardSpeed(model::CardKind::kTypical).name + " card");
  }
  tellSuspendTimes(d, times);
  d.picture(after, "the game going on from there");
}

struct Arguments {
  demo::DemoOptions options;
  bool ok = false;
};

// Options come first and exactly one OUTPUT last; anything else returns with `ok` still false, and
// main prints the usage.
Arguments parse(int argc, char** argv) {
  Arguments a;
  a.options.modules = fs::path("dist");
  int i = 1;
  for (; i < argc && std::string(argv[i]).rfind("--", 0) == 0; ++i) {
    const std::string option = argv[i];
    if (option == "--host-modules") {
      // No folder at all is what makes DemoConsole install the host builds.
      a.options.modules.reset();
    } else if (option == "--modules" && i + 1 < argc) {
      a.options.modules = fs::path(argv[++i]);
    } else {
      return a;
    }
  }
  // For "--modules dist out" argc is 4 and the loop stops at i = 3, which fits. A missing OUTPUT,
  // a second one or an option after it does not.
  if (i + 1 != argc) return a;
  a.options.output = argv[i];
  a.ok = true;
  return a;
}

}  // namespace

// Returns 0 when every check held, 1 when some failed and 2 for wrong arguments. The steps build
// on each other: the loads need the earlier saves, and the damaged file is made from slot 'u'.
int main(int argc, char** argv) {
  const Arguments arguments = parse(argc, argv);
  if (!arguments.ok) {
    std::fprintf(stderr, "usage: ambervale-demo [--modules DIR | --host-modules] OUTPUT\n");
    return 2;
  }
  const fs::path out = arguments.options.output;
  // Deletes the .png files directly in OUTPUT and the whole of OUTPUT/ms0 before the console is
  // built, so nothing of an earlier session survives there.
  demo::DemoConsole d(arguments.options);
  Checks checks;

  d.say(arguments.options.modules ? "The shipped files of " + arguments.options.modules->string() +
                                        " are on the memory stick, in ms0:/seplugins/; they run on the emulated CPU."
                                  : "The host builds of the modules stand behind the files in ms0:/seplugins/.");
  d.say("The console boots; the custom firmware loads the menu beside the game, and the menu loads the engine.");
  // The game's boot from the disc outlasts the menu's start and its loading of the engine.
  d.runUntil([&] { return d.console().modules().find("Ambervale") != nullptr; }, 1'000'000);
  d.console().startGame();
  d.run(2'000'000);
  d.say("The game runs: frame " + std::to_string(d.console().game().frameCounter()) + ".");
  d.picture("01-game", "the game running: its four threads on the emulated CPU");

  d.say("The player holds L + R.");
  press(d, kOpenMenu);
  pictureNotice(d, checks, false, "02-wait-a-moment", "Wait a moment");
  d.run(12 * kFrameUs);
  d.picture("03-mode-screen", "the menu over the frozen game: the mode screen");
  tap(d, kConfirm);
  // The slot screen lists the slots from the stick before it takes a press.
  d.run(20 * kFrameUs);
  d.say("LOCAL SAVE MODE: the slot screen.");
  d.picture("04-slot-screen-save", "the slot screen of LOCAL SAVE MODE");
  d.say("The player picks SLOT1: the menu takes a screenshot and the engine saves slot 'u'.");
  u32 suspends = d.suspends();
  // Has to come before the press: a hooked call with no expectation set is counted, but no moment
  // is kept.
  d.expectSave('u');
  u64 asked = d.console().now();
  press(d, kConfirm);
  saveMoment(d, checks, suspends, 'u', "05-saved-moment-u", asked);

  d.say("The game goes on; the player plays for a while, then holds R + CROSS: a quick save to slot 'x'.");
  // Some 180 frames of play set the moment of 'x' apart from that of 'u', so bringing back the
  // wrong slot would show in the comparisons.
  d.run(3'000'000);
  suspends = d.suspends();
  d.expectSave('x');
  asked = d.console().now();
  press(d, kButtonRTrigger | kButtonCross);
  // This runs the console on and may reach the suspend itself; saveMoment still notices, because
  // `suspends` was read before the press.
  pictureNotice(d, checks, false, "06-saving-state", "SAVING STATE...");
  saveMoment(d, checks, suspends, 'x', "07-saved-moment-x", asked);
  d.run(3'000'000);
  d.say("  now at frame " + std::to_string(d.console().game().frameCounter()) + ".");
  d.picture("08-game-later", "the game, later than both saves");

  d.say("The player holds L + LEFT: a quick load of slot 'l', which is empty.");
  // No load is announced here: the proof is that this count stays the same. It is not read again
  // before the damaged file is tried, so it covers both refusals.
  suspends = d.suspends();
  press(d, kButtonLTrigger | kButtonLeft);
  pictureNotice(d, checks, true, "09-state-not-found", "STATE NOT FOUND!");
  d.run(1'500'000);
  checks.expect(d, d.suspends() == suspends, "nothing is loaded; the game goes on");

  d.say("Slot 'd' holds a state file cut in half (as a full memory stick or a pulled card leaves one).");
  {
    std::vector<u8> half = d.readFile(slotFile('u'));
    // A file of 2,375,298 bytes becomes one of 1,187,649: its start is intact and its length no
    // longer fits its header.
    half.resize(half.size() / 2);
    // The stream is a temporary, closed at the end of this statement, so the whole file is on the
    // stick before the buttons are pressed.
    std::ofstream(d.stick() / "PSP" / "SAVESTATE" / (std::string(kGameId) + "_d.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(half.data()), static_cast<std::streamsize>(half.size()));
  }
  d.say("The player holds L + DOWN: a quick load of it.");
  press(d, kButtonLTrigger | kButtonDown);
  pictureNotice(d, checks, true, "10-state-not-loaded", "STATE NOT LOADED!");
  d.run(2'000'000);
  checks.expect(d, d.suspends() == suspends, "the damaged file is refused before anything is expanded");

  d.say("The player opens the menu, goes down to LOCAL LOAD MODE and picks it.");
  tap(d, kOpenMenu, 4, 12);
  // Two separate presses with three frames released between them, one for each step down the mode
  // screen.
  tap(d, kButtonDown, 2, 3);
  tap(d, kButtonDown, 2, 3);
  tap(d, kConfirm, 3, 12);
  // The thumbnail comes a few rows a frame.
  checks.expect(d, d.runUntilShown([&] { return d.shownPixel(120, 250) != 0; }, 3'000'000),
                "SLOT1's thumbnail is drawn");
  // The first pixel that is not black shows that the thumbnail has begun; these frames give its
  // remaining rows time to arrive.
  d.run(10 * kFrameUs);
  d.picture("11-slot-screen-load", "the slot screen of LOCAL LOAD MODE: dates, sizes, the thumbnail, DAMAGED");
  d.say("The player picks SLOT1.");
  suspends = d.suspends();
  d.expectLoad('u');
  asked = d.console().now();
  press(d, kConfirm);
  loadMoment(d, checks, suspends, 'u', "12-restored-u", "13-after-menu-load", asked);

  d.say("The player holds L + CROSS: a quick load of slot 'x'.");
  suspends = d.suspends();
  // Slot 'u' was saved before 'x', so the game now in memory descends from the older moment, and
  // what matches 'x' has to come from its file.
  d.expectLoad('x');
  asked = d.console().now();
  press(d, kButtonLTrigger | kButtonCross);
  loadMoment(d, checks, suspends, 'x', "14-restored-x", "15-after-quick-load", asked);

  d.say("The player opens the menu and moves LOCAL SAVE MODE down (SQUARE + DOWN); the menu keeps the order.");
  tap(d, kOpenMenu, 4, 12);
  tap(d, kButtonSquare | kButtonDown, 2, 6);
  d.picture("16-mode-screen-reordered", "the mode screen in the new order");
  tap(d, kButtonHome, 2, 12);
  checks.expect(d, !d.readFile("ms0:/seplugins/velmora_glint_order.bin").empty(),
                "the order file is on the memory stick");

  d.say("On a computer, the player looks at the memory stick's states with amberstate: list, then sheet.");
  const fs::path folder = d.stick() / "PSP" / "SAVESTATE";
  std::ostringstream listed;
  std::ostringstream refused;
  // Runs the tool within this process on the host's folder; its output and its complaints are
  // caught in the two streams.
  const int listedCode = amberstate::run({"list", folder.string()}, listed, refused);
  std::istringstream lines(listed.str());
  for (std::string line; std::getline(lines, line);) d.say("  " + line);
  // Slot 'u' is listed as 1, 'd' as 2 and 'x' as 6. The list has to return 0 despite the damaged
  // file, and the searches match its exact words, spaces included, so new wording there has to be
  // followed here.
  checks.expect(d,
                listedCode == 0 && listed.str().find("slot 1  UP") != std::string::npos &&
                    listed.str().find("slot 6  CROSS") != std::string::npos &&
                    listed.str().find("broken: cut short") != std::string::npos,
                "amberstate list shows slots 1 and 6 and the damaged slot 2" +
                    (refused.str().empty() ? "" : ": " + refused.str()));
  // Drawn into OUTPUT beside the demo's pictures, not onto the memory stick.
  const fs::path sheet = out / "17-contact-sheet.png";
  std::ostringstream drawn;
  const int sheetCode = amberstate::run({"sheet", folder.string(), sheet.string()}, drawn, refused);
  checks.expect(d, sheetCode == 0 && fs::exists(sheet), "amberstate sheet draws the slots' screenshots");
  d.say("  picture: " + sheet.string() + " (the states of the memory stick as one contact sheet: amberstate sheet)");

  d.say(checks.failed == 0 ? "Everything came back as it was." : std::to_string(checks.failed) + " checks failed.");
  const fs::path stick = out / "ms0";
  // Plain printf, as say would put the console's time before the text.
  std::printf("\nThe memory stick of this session is %s/: the plug-ins and settings in seplugins/, the states\n"
              "and their screenshots in PSP/SAVESTATE/. To look at a state file:\n"
              "  build/host/tools/amberstate/amberstate info %s/PSP/SAVESTATE/%s_u.bin\n"
              "The screenshots (%s_u.bmp, %s_x.bmp) are pictures any viewer opens; the demo's pictures of\n"
              "each step are %s/*.png.\n",
              stick.string().c_str(), stick.string().c_str(), kGameId, kGameId, kGameId, out.string().c_str());
  return checks.failed == 0 ? 0 : 1;
}
