#include "tests/property/moment_run.h"

#include "tests/property/plugin_masks.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "model/cpu/cpu.h"
#include "model/devices/controller.h"
#include "model/devices/display.h"
#include "model/fail.h"
#include "model/io/io.h"
#include "model/kernel/console_modules.h"
#include "model/kernel/kernel_log.h"
#include "model/kernel/modules.h"
#include "model/kernel/prx_loader.h"
#include "model/kernel/scheduler.h"
#include "model/memory/memory.h"
#include "platform/records.h"
#include "tests/console/matrix/cell_console.h"

namespace moments {
namespace {

namespace fs = std::filesystem;
using namespace platform;  // button names
using matrix::kGoCardDevice;
using matrix::kGoCardIdle;
using matrix::kGoCardStatusCommand;

constexpr u32 kOpenMenu = kButtonLTrigger | kButtonRTrigger;
constexpr u32 kQuickSave = kButtonRTrigger | kButtonDown;
constexpr u32 kQuickLoad = kButtonLTrigger | kButtonDown;
// SwapButtons is true in the default settings: CROSS confirms.
constexpr u32 kConfirm = kButtonCross;
constexpr u64 kFrameUs = model::kVblankPeriodUs;
// The menu's panel frame (the default ForegroundColor) in the shown 8888 frame.
constexpr u32 kMenuPanel = 0x00FFFFFF;
constexpr u64 kPluginsLoadUs = 1'000'000;
// How long the game plays after its start before anything is asked of it.
constexpr u64 kSettleUs = 300'000;
// The stretch of play (or of the open menu) the instruction rate is measured over.
constexpr u64 kRateUs = 1'000'000;
// Room for a save or a load on a card of typical speed, the suspend's sleep included.
constexpr u64 kStepUs = 20'000'000;
// The longest wait for the chosen instruction.
constexpr u64 kPressWaitUs = 30'000'000;
constexpr int kMenuStepFrames = 12;
constexpr u32 kStateFileLeast = 0x100;
// How the scheduler tells a thread's wait on a delay, the menu thread's poll.
constexpr char kPollingWait[] = "a delay";

std::vector<u8> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

model::ConsoleConfig cellConfig(const matrix::Cell& cell, const fs::path& stick) {
  model::ConsoleConfig config = matrix::cellConsoleConfig(cell);
  config.memoryStick = stick;
  return config;
}

}  // namespace

const char* wayName(Way way) { return way == Way::kQuick ? "quick" : "menu"; }

std::vector<matrix::Cell> momentCells() {
  const model::ConsoleConfig defaults;
  std::vector<matrix::Cell> cells;
  for (const matrix::Cell& cell : matrix::allCells()) {
    if (cell.outcome != matrix::Outcome::kWorks) continue;
    const bool latest = std::string(cell.version.name) == "6.61";
    const bool standard = cell.version.devkit == defaults.systemVersion && cell.firmware == defaults.customFirmware &&
                          cell.model.number == defaults.modelNumber;
    if (latest || standard) cells.push_back(cell);
  }
  return cells;
}

// One boot of the cell's console on the run's memory stick, the plug-ins in
// and the game playing.
class MomentRun::Boot {
 public:
  Boot(const matrix::Cell& cell, TracedGame& game, const fs::path& stick) : game_(game) {
    const bool go = model::firmware::hasInternalMemory(cell.model.number);
    device_ = go ? "ef0:" : "ms0:";
    model::ConsoleConfig config = cellConfig(cell, stick);
    game.configure(config);
    console_ = std::make_unique<model::Console>(config);
    if (go) console_->io().answerDevctl(kGoCardDevice, kGoCardStatusCommand, 0, kGoCardIdle);
    const fs::path plugins = stick / "seplugins";
    fs::create_directories(plugins);
    model::Console* console = console_.get();
    for (const char* name : {kMenuFile, kEngineFile}) {
      const fs::path file = plugins / name;
      if (!fs::exists(file)) fs::copy_file(shippedModule(name), file);
      console_->modules().registerModuleFile(name,
                                             [console, file] { return model::placePrx(*console, readBytes(file)); });
    }
    model::powerFunctionObserver() = [this] { hookedCall(); };
    console_->modules().startPlugin(device_ + "/seplugins/" + kMenuFile);
    console_->runUntil([this] { return console_->modules().find("Ambervale") != nullptr; }, kPluginsLoadUs);
    game_.start(*console_);
    console_->runFor(kSettleUs);
    console_->cpu().countInstructions(true);
  }
  ~Boot() {
    model::powerFunctionObserver() = nullptr;
    console_.reset();
  }

  model::Console& console() { return *console_; }

  // What may differ between the frames after a save and after its load.
  model::TraceMasks masks() {
    model::TraceMasks masks;
    masks.words = game_.clockWords(*console_);
    maskPlugins(*console_, game_.clockThreads(), masks);
    return masks;
  }
  std::string settledPlugins() { return moments::settledPlugins(*console_); }
  std::function<std::string(ConsoleAddress)> describer() {
    return [this](ConsoleAddress address) { return describeAddress(*console_, address); };
  }

  void tap(u32 buttons, int frames, int after) {
    console_->controller().press(buttons, console_->now(), static_cast<u64>(frames) * kFrameUs);
    console_->runFor(static_cast<u64>(frames + after) * kFrameUs);
  }
  u32 shownPixel(s32 x, s32 y) {
    const model::FrameBuffer frame = console_->display().frameBuffer();
    return console_->memory().read32(frame.topAddress + 4 * static_cast<u32>(y * frame.bufferWidth + x));
  }
  bool openMenu() {
    tap(kOpenMenu, 4, 4);
    return awaitMenu();
  }
  bool awaitMenu() { return console_->runUntil([this] { return shownPixel(0, 0) == kMenuPanel; }, 2'000'000); }
  // A press in the menu, once its thread polls the controller again: while
  // it reads the stick (a slot's picture, the list) it sees no press, and a
  // short one would go by unseen.
  void menuTap(u32 buttons, int after = kMenuStepFrames) {
    console_->runUntil(
        [this] {
          const auto thread = console_->scheduler().thread(console_->scheduler().findThread(kMenuThread));
          return thread && thread->waitingOn.rfind(kPollingWait, 0) == 0;
        },
        kStepUs);
    tap(buttons, 2, after);
  }

  // Presses `buttons` for `frames` frames once the emulated CPU has run
  // `instructions` more; false when it never did.
  bool pressAt(u64 instructions, u32 buttons, int frames, std::string& pressedIn) {
    bool pressed = false;
    model::Console& console = *console_;
    console.cpu().atInstructionCount(console.cpu().instructionCount() + instructions, [&] {
      const SceUID id = console.scheduler().currentThreadId();
      const auto thread = console.scheduler().thread(id);
      pressedIn = thread ? thread->name : "?";
      console.controller().press(buttons, console.now(), static_cast<u64>(frames) * kFrameUs);
      pressed = true;
    });
    const bool reached = console.runUntil([&] { return pressed; }, kPressWaitUs);
    if (!reached) console.cpu().atInstructionCount(0, nullptr);
    return reached;
  }

  // Waits for the hooked call of a suspend asked for since the last arm();
  // the snapshot's frame, or nothing when no suspend came.
  void arm() { hooked_ = false; }
  std::optional<u32> awaitHookedCall() {
    if (!console_->runUntil([this] { return hooked_; }, kStepUs)) return std::nullopt;
    return hookedFrame_;
  }
  const std::string& threadsAtHookedCall() const { return threadsAtHook_; }
  // The game's threads at it, each with its state in a few words.
  const std::string& gameThreadsAtHookedCall() const { return gameThreadsAtHook_; }

  // The game's frames after `from`, one record per frame, at the first
  // quiet moment after the vertical blank that ends it.
  void trace(model::GameTrace& trace, u32 from, u32 frames) {
    u32 last = from;
    const u64 end = console_->now() + kStepUs;
    while (trace.frames().size() < frames && console_->now() < end) {
      console_->runFor(model::Display::nextVblankAfter(console_->now()) - console_->now());
      const u32 frame = game_.frame(*console_);
      if (frame != last && frame > from) {
        trace.record(*console_, frame);
        last = frame;
      }
    }
  }

  bool awaitStateFile(char slot) {
    const std::string ending = std::string("_") + slot + ".bin";
    const bool written = console_->runUntil(
        [&] {
          const auto folder = console_->io().hostPathOf(device_ + "/PSP/SAVESTATE");
          if (!folder) return false;
          std::error_code ec;
          for (const auto& entry : fs::directory_iterator(*folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0 &&
                fs::file_size(entry.path(), ec) > kStateFileLeast) {
              return true;
            }
          }
          return false;
        },
        kStepUs);
    // The engine's thread finishes with the file.
    console_->runFor(1'000'000);
    return written;
  }

 private:
  void hookedCall() {
    hookedFrame_ = game_.frame(*console_);
    threadsAtHook_ = console_->scheduler().describeThreads();
    gameThreadsAtHook_.clear();
    for (const model::ThreadSnapshot& t : console_->scheduler().threads()) {
      if ((t.attribute & platform::kThreadAttrUser) == 0) continue;
      std::string state = (t.status & platform::kThreadReady) != 0 ? "ready" : "dormant";
      if ((t.status & platform::kThreadWaiting) != 0) state = t.waitingOn.substr(0, t.waitingOn.find_first_of("(u"));
      while (!state.empty() && state.back() == ' ') state.pop_back();
      gameThreadsAtHook_ += (gameThreadsAtHook_.empty() ? "" : ", ") + t.name + " " + state;
    }
    hooked_ = true;
  }

  TracedGame& game_;
  std::string device_;
  std::unique_ptr<model::Console> console_;
  bool hooked_ = false;
  u32 hookedFrame_ = 0;
  std::string threadsAtHook_;
  std::string gameThreadsAtHook_;
};

MomentRun::MomentRun(const matrix::Cell& cell, TracedGame& game, u32 frames)
    : cell_(cell), game_(game), frames_(frames) {
  char folder[] = "/tmp/ambervale-moments-XXXXXX";
  if (mkdtemp(folder) == nullptr) model::fail("cannot make a memory stick folder in /tmp");
  stick_ = folder;
}

MomentRun::~MomentRun() {
  std::error_code ec;
  fs::remove_all(stick_, ec);
}

MomentResult MomentRun::fail(MomentResult result, const std::string& why) {
  result.failure = why;
  return result;
}

u64 MomentRun::instructionsPerSecond(Way way) {
  if (playRate_ == 0) {
    Boot boot(cell_, game_, stick_);
    model::Cpu& cpu = boot.console().cpu();
    u64 start = cpu.instructionCount();
    boot.console().runFor(kRateUs);
    playRate_ = std::max<u64>(cpu.instructionCount() - start, 1);
    boot.openMenu();
    boot.menuTap(kConfirm);
    start = cpu.instructionCount();
    boot.console().runFor(kRateUs);
    menuRate_ = std::max<u64>(cpu.instructionCount() - start, 1);
  }
  return way == Way::kQuick ? playRate_ : menuRate_;
}

// Loads the moment's slot as its way does and compares the frames after the
// load with those after the save: the first difference, or empty.
std::string MomentRun::loadAndCompare(Boot& boot, const Moment& moment, u32 savedFrame,
                                      const model::GameTrace& afterSave, const std::string& settledAfterSave,
                                      std::string& pressedIn) {
  boot.arm();
  if (moment.way == Way::kQuick) {
    if (!boot.pressAt(moment.loadInstructions, kQuickLoad, 3, pressedIn)) return "the load was never pressed";
  } else {
    if (!boot.pressAt(moment.loadInstructions, kOpenMenu, 4, pressedIn)) return "the load was never pressed";
    if (!boot.awaitMenu()) return "the menu did not open for the load";
    boot.menuTap(kButtonDown);
    boot.menuTap(kButtonDown);  // LOCAL LOAD MODE
    boot.menuTap(kConfirm);
    boot.menuTap(kConfirm, 0);  // SLOT1
  }
  const std::optional<u32> loaded = boot.awaitHookedCall();
  if (!loaded) return "no load came; the kernel's log:\n" + boot.console().log().text();
  if (*loaded != savedFrame) {
    return "the load brought frame " + std::to_string(*loaded) + " back, the save was at " + std::to_string(savedFrame);
  }
  model::GameTrace afterLoad([&boot](model::Console&) { return boot.masks(); });
  boot.trace(afterLoad, *loaded, frames_);
  const std::string difference = model::firstTraceDifference(afterSave, afterLoad, boot.describer());
  if (!difference.empty()) return difference;
  const std::string settled = boot.settledPlugins();
  if (settled != settledAfterSave) {
    return "once the plug-ins are done, after the save:\n" + settledAfterSave + "after the load:\n" +
           (settled.empty() ? "they never settle\n" : settled);
  }
  return "";
}

MomentResult MomentRun::run(const Moment& moment, bool sameBoot, bool laterBoot) {
  MomentResult result;
  // Each moment starts from a fresh memory stick but for the plug-ins.
  std::error_code ec;
  fs::remove_all(stick_ / "PSP", ec);
  for (const char* folder : {"PSP/GAME", "PSP/SAVEDATA"}) fs::create_directories(stick_ / folder);
  const char slot = moment.way == Way::kQuick ? 'd' : 'u';
  std::optional<model::GameTrace> afterSave;
  std::string settledAfterSave;
  {
    Boot boot(cell_, game_, stick_);
    afterSave.emplace([&boot](model::Console&) { return boot.masks(); });
    boot.arm();
    if (moment.way == Way::kQuick) {
      if (!boot.pressAt(moment.instructions, kQuickSave, 3, result.pressedIn)) return fail(result, "never pressed");
    } else {
      if (!boot.openMenu()) return fail(result, "the menu did not open");
      boot.menuTap(kConfirm);  // LOCAL SAVE MODE
      if (!boot.pressAt(moment.instructions, kConfirm, 2, result.pressedIn)) return fail(result, "never pressed");
    }
    const std::optional<u32> saved = boot.awaitHookedCall();
    if (!saved) return fail(result, "no save after the press");
    result.savedFrame = *saved;
    result.threadsAtSave = boot.threadsAtHookedCall();
    result.gameThreadsAtSave = boot.gameThreadsAtHookedCall();
    boot.trace(*afterSave, *saved, frames_);
    if (afterSave->frames().size() != frames_) return fail(result, "the game did not play on after the save");
    if (!boot.awaitStateFile(slot)) return fail(result, "no state file was written");
    settledAfterSave = boot.settledPlugins();
    if (settledAfterSave.empty()) return fail(result, "the plug-ins never settled after the save");
    if (sameBoot) result.sameBoot = loadAndCompare(boot, moment, *saved, *afterSave, settledAfterSave, result.loadPressedIn);
  }
  if (laterBoot) {
    Boot boot(cell_, game_, stick_);
    result.laterBoot = loadAndCompare(boot, moment, result.savedFrame, *afterSave, settledAfterSave,
                                      result.loadPressedIn);
  }
  return result;
}

}  // namespace moments
