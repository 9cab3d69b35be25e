// The shipped files on every cell of the firmware matrix (matrix_cells.h):
// the bytes a player copies from dist/, loaded through the custom firmware's
// resolver onto the model of that system version and console model, beside
// the game in machine code (console/game), whose threads run on the emulated
// CPU as the modules' do. On a cell
// that works, with the default settings: every import links, the menu opens,
// a save and a load from the menu and a quick save and a quick load each bring
// the saved moment back byte for byte. A refused cell checks that the modules
// stay out of the way; a cell that cannot exist says why.
//
// `console_matrix_test --table` prints the cells as the README's table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/config.h"
#include "model/console.h"
#include "model/kernel/console_modules.h"
#include "model/devices/controller.h"
#include "model/devices/display.h"
#include "model/devices/media_engine.h"
#include "model/io/io.h"
#include "model/kernel/kernel_log.h"
#include "model/memory/memory.h"
#include "model/memory/memory_moment.h"
#include "model/kernel/modules.h"
#include "model/kernel/power.h"
#include "model/kernel/prx_loader.h"
#include "model/kernel/scheduler.h"
#include "model/fail.h"
#include "model/game/machine_game.h"
#include "platform/address.h"
#include "platform/records.h"
#include "tests/console/matrix/cell_console.h"
#include "tests/console/matrix/matrix_cells.h"

namespace {

using namespace platform;  // button names
using matrix::kGameId;
using matrix::kGoCardDevice;
using matrix::kGoCardIdle;
using matrix::kGoCardStatusCommand;

constexpr char kMenuFile[] = "velmora_glint_mod.prx";
constexpr char kEngineFile[] = "ambervale_umdid.prx";
constexpr u32 kOpenMenu = kButtonLTrigger | kButtonRTrigger;
// SwapButtons is true in the default settings: CROSS confirms.
constexpr u32 kConfirm = kButtonCross;
constexpr u64 kFrameUs = 16'683;
// The menu's panel frame (the default ForegroundColor) in the shown 8888 frame.
constexpr u32 kMenuPanel = 0x00FFFFFF;
// Room for the slowest card's write of a whole state file.
constexpr u64 kSaveWaitUs = 20'000'000;
// At most this long for the plug-ins to load before the game boots.
constexpr u64 kPluginsLoadUs = 1'000'000;
// Frames after each press in the menu: room for its reads of the stick.
constexpr int kMenuStepFrames = 12;
// The custom firmware's boot source, which the 5.xx firmwares lack: the menu
// asks it only on a PSP Go and may run without it.
constexpr char kOptionalLibrary[] = "SystemCtrlForKernel";
constexpr u32 kOptionalBootSource = 0x053FAC1D;

std::vector<u8> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// The file as dist/ holds it.
std::filesystem::path shippedFile(const char* name) { return std::filesystem::path(DIST_DIR) / name; }

class MatrixConsole : public ::testing::Test {
 protected:
  struct Moment {
    model::MemoryMoment memory;
    u32 frame = 0;
    bool taken = false;
  };

  using Adjust = std::function<void(model::ConsoleConfig&)>;
  void boot(const matrix::Cell& cell, const Adjust& adjust = {}) {
    cell_ = cell;
    const bool go = model::firmware::hasInternalMemory(cell.model.number);
    device_ = go ? "ef0:" : "ms0:";
    model::ConsoleConfig config = matrix::cellConsoleConfig(cell);
    config.gameModule = model::readMachineGameFile(MACHINE_GAME_PRX);
    if (config.gameModule.empty()) model::fail(std::string(MACHINE_GAME_PRX) + " is missing: build machine_game_prx");
    if (adjust) adjust(config);
    console_ = std::make_unique<model::Console>(config);
    if (go) {
      // The Go's internal memory answers through its emulated memory card,
      // idle here (the freeze waits for that before it stops the game).
      console_->io().answerDevctl(kGoCardDevice, kGoCardStatusCommand, 0, kGoCardIdle);
    }
    const auto plugins = console_->io().memoryStickRoot() / "seplugins";
    std::filesystem::create_directories(plugins);
    model::Console* console = console_.get();
    for (const char* name : {kMenuFile, kEngineFile}) {
      const auto file = plugins / name;
      std::filesystem::copy_file(shippedFile(name), file);
      console_->modules().registerModuleFile(name, [console, file] { return model::placePrx(*console, readBytes(file)); });
    }
    model::powerFunctionObserver() = [this] {
      if (restoring_) {
        restoreDifference_ = saved_.memory.firstDifference(*console_);
        restored_.frame = console_->game().frameCounter();
        restored_.taken = true;
      } else {
        saved_.memory.capture(*console_);
        saved_.frame = console_->game().frameCounter();
        saved_.taken = true;
      }
    };
    console_->modules().startPlugin(device_ + "/seplugins/" + kMenuFile);
    // A game's own boot from the disc takes longer than the menu's start and
    // its loading of the engine, which read the stick at the card's pace: the
    // game's threads start once the engine is in (or, where the menu stays
    // out, a moment later).
    console_->runUntil([this] { return console_->modules().find("Ambervale") != nullptr; }, kPluginsLoadUs);
    console_->startGame();
    console_->runFor(300'000);
  }

  void TearDown() override {
    model::powerFunctionObserver() = nullptr;
    console_.reset();
  }

  void tap(u32 buttons, int frames = 2, int after = 3) {
    console_->controller().press(buttons, console_->now(), static_cast<u64>(frames) * kFrameUs);
    console_->runFor(static_cast<u64>(frames + after) * kFrameUs);
  }

  u32 shownPixel(s32 x, s32 y) {
    const auto& frame = console_->display().frameBuffer();
    return console_->memory().read32(frame.topAddress + 4 * static_cast<u32>(y * frame.bufferWidth + x));
  }

  // The slot's state file, whatever game name the modules gave it (how a
  // game booted from the Go's internal memory is named is not this test's).
  std::string statePath(char slot) {
    const std::string folder = device_ + "/PSP/SAVESTATE";
    const std::string ending = std::string("_") + slot + ".bin";
    if (const auto host = console_->io().hostPathOf(folder)) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(*host, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
          return folder + "/" + name;
        }
      }
    }
    return folder + "/" + kGameId + ending;
  }
  std::vector<u8> fileOnStick(const std::string& consolePath) {
    const auto path = console_->io().hostPathOf(consolePath);
    return path ? readBytes(*path) : std::vector<u8>();
  }

  // The names of the imports that did not link, one a line.
  std::string unlinkedImports() {
    std::string names;
    for (const model::PrxImportLink& link : model::prxImportLinks()) {
      if (link.linked) continue;
      if (link.library == kOptionalLibrary && link.nid == kOptionalBootSource &&
          model::firmware::nidGeneration(cell_.version.devkit) == model::firmware::NidGeneration::k500) {
        continue;
      }
      char line[128];
      std::snprintf(line, sizeof line, "%s: %s 0x%08X (resolved 0x%08X)\n", link.module.c_str(),
                    link.library.c_str(), link.nid, link.resolved);
      names += line;
    }
    return names;
  }

  // A save that `start` asks for: the snapshot taken, then the file written.
  void expectSave(const std::function<void()>& start, char slot, const char* flow) {
    saved_ = {};
    restoring_ = false;
    start();
    ASSERT_TRUE(console_->runUntil([&] { return saved_.taken; }, kSaveWaitUs))
        << flow << ": no snapshot\n" << console_->power().eventLog();
    ASSERT_TRUE(console_->runUntil([&] { return fileOnStick(statePath(slot)).size() > 0x100; }, kSaveWaitUs))
        << flow << ": no state file " << statePath(slot);
    console_->runFor(500'000);
    EXPECT_GT(console_->game().frameCounter(), saved_.frame) << flow << ": the game went on";
  }

  // A load that `start` asks for: memory at the restore equals the saved moment.
  void expectLoad(const std::function<void()>& start, const char* flow) {
    restored_ = {};
    restoreDifference_ = 0xffffffff;
    restoring_ = true;
    start();
    ASSERT_TRUE(console_->runUntil([&] { return restored_.taken; }, kSaveWaitUs))
        << flow << ": no restore\n" << console_->power().eventLog();
    EXPECT_EQ(restoreDifference_, 0u) << flow << ": " << std::hex << restoreDifference_ << " "
                                      << console_->memory().describe(restoreDifference_);
    EXPECT_EQ(restored_.frame, saved_.frame) << flow;
    // Ten frames of the game once the console is back, as a player sees them
    // before the next press, numbered on from the saved frame: the game
    // loop's count is in a register, which the load brings back with memory.
    u32 last = console_->game().frameCounter();
    std::vector<u32> frames;
    EXPECT_TRUE(console_->runUntil(
        [&] {
          const u32 frame = console_->game().frameCounter();
          if (frame != last) frames.push_back(frame);
          last = frame;
          return frames.size() > 10;
        },
        kSaveWaitUs))
        << flow << ": the game plays on after the load";
    for (usize i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(frames[i], saved_.frame + 1 + i) << flow << ": the game counts on from the saved frame";
    }
    restoring_ = false;
  }

  // The menu reads the stick as it opens and between its screens, which takes
  // the card's time: each step waits until the menu can take the next press.
  void openMenu() {
    tap(kOpenMenu, 4, 4);
    console_->runUntil([this] { return shownPixel(0, 0) == kMenuPanel; }, 2'000'000);
  }
  void menuTap(u32 buttons) { tap(buttons, 2, kMenuStepFrames); }

  void runsEveryFlow() {
    ASSERT_EQ(unlinkedImports(), "") << "every import of the shipped files links";
    ASSERT_NE(console_->modules().find("Ambervale"), nullptr) << "the menu loads the engine"
                                                              << console_->log().text();
    ASSERT_NE(shownPixel(0, 0), kMenuPanel);
    openMenu();
    ASSERT_EQ(shownPixel(0, 0), kMenuPanel) << "the menu opens with the default settings";

    // The menu is open: LOCAL SAVE MODE, SLOT1 ('u').
    expectSave([&] {
      menuTap(kConfirm);
      menuTap(kConfirm);
    }, 'u', "save from the menu");
    expectLoad([&] {
      openMenu();
      menuTap(kButtonDown);
      menuTap(kButtonDown);  // LOCAL LOAD MODE
      menuTap(kConfirm);
      menuTap(kConfirm);     // SLOT1
    }, "load from the menu");

    expectSave([&] { tap(kButtonRTrigger | kButtonDown, 3, 4); }, 'd', "quick save");
    expectLoad([&] { tap(kButtonLTrigger | kButtonDown, 3, 4); }, "quick load");
  }

  void staysOutOfTheWay() {
    EXPECT_EQ(console_->modules().find("Ambervale"), nullptr) << "the engine is never loaded";
    EXPECT_LT(console_->scheduler().findThread("StatesThread"), 0) << "no command thread";
    tap(kOpenMenu, 4, 4);
    EXPECT_NE(shownPixel(0, 0), kMenuPanel) << "no menu";
    EXPECT_EQ(console_->power().suspendCount(), 0u);
  }

  std::unique_ptr<model::Console> console_;
  matrix::Cell cell_{};
  std::string device_;
  Moment saved_;
  Moment restored_;
  bool restoring_ = false;
  u32 restoreDifference_ = 0xffffffff;
};

class Matrix : public MatrixConsole, public ::testing::WithParamInterface<matrix::Cell> {};

TEST_P(Matrix, Cell) {
  const matrix::Cell& cell = GetParam();
  if (cell.outcome == matrix::Outcome::kCannotExist) GTEST_SKIP() << cell.reason;
  for (const char* name : {kMenuFile, kEngineFile}) {
    ASSERT_TRUE(std::filesystem::exists(shippedFile(name))) << shippedFile(name) << " is missing: run make console";
  }
#if defined(AMBERVALE_SKIP_EMULATED_SCENARIO)
  GTEST_SKIP() << "runs in the build without sanitizers (the shipped files are emulated code only)";
#endif
  boot(cell);
  if (cell.outcome == matrix::Outcome::kRefused) {
    staysOutOfTheWay();
  } else {
    runsEveryFlow();
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, Matrix, ::testing::ValuesIn(matrix::allCells()),
                         [](const ::testing::TestParamInfo<matrix::Cell>& cellInfo) {
                           return matrix::cellName(cellInfo.param);
                         });

// The PSP-3000 cell of a version and firmware.
const matrix::Cell* cellOf(const char* version, model::firmware::CustomFirmware firmware) {
  static const std::vector<matrix::Cell> cells = matrix::allCells();
  for (const matrix::Cell& cell : cells) {
    if (std::string(cell.version.name) == version && cell.firmware == firmware && cell.model.number == 2) {
      return &cell;
    }
  }
  return nullptr;
}

// The network check on the cells where the firmwares' resolvers get the
// WLAN's call wrong: on 6.20 it reads the WLAN by its native NID; on
// 6.35/6.39, where the translated call reads another flag, it reads nothing
// and a save beside the network modules is refused with its own lines.
struct NetworkCell {
  const char* name;
  const char* version;
  model::firmware::CustomFirmware firmware;
  bool wlanPowered;
  bool otherFlag;  // the HR wake-up flag the translated call reads
  const char* refusal;  // the engine's line, or null for a save
};
const NetworkCell kNetworkCells[] = {
    {"6_20_PRO_WlanOn", "6.20", model::firmware::CustomFirmware::kPro, true, false,
     "Ambervale: no state during a network game, leave it or switch WLAN off\n"},
    {"6_20_ME_WlanOff", "6.20", model::firmware::CustomFirmware::kMe, false, true, nullptr},
    {"6_35_PRO_WlanOffOtherFlagOn", "6.35", model::firmware::CustomFirmware::kPro, false, true,
     "Ambervale: WLAN state cannot be read here, leave network play to save\n"},
    {"6_39_ME_WlanOnOtherFlagOff", "6.39", model::firmware::CustomFirmware::kMe, true, false,
     "Ambervale: WLAN state cannot be read here, leave network play to save\n"},
};

class NetworkCheck : public MatrixConsole, public ::testing::WithParamInterface<NetworkCell> {};

TEST_P(NetworkCheck, AQuickSaveBesideTheNetworkModules) {
#if defined(AMBERVALE_SKIP_EMULATED_SCENARIO)
  GTEST_SKIP() << "runs in the build without sanitizers (the shipped files are emulated code only)";
#endif
  const NetworkCell& c = GetParam();
  const matrix::Cell* cell = cellOf(c.version, c.firmware);
  ASSERT_NE(cell, nullptr);
  boot(*cell, [&](model::ConsoleConfig& config) {
    config.tenants.networkModules = {"sceNet_Library", "sceNetAdhoc_Library"};
    config.tenants.wlanPowered = c.wlanPowered;
    config.tenants.hrWakeupStatus = c.otherFlag;
  });
  ASSERT_EQ(unlinkedImports(), "");
  tap(kButtonRTrigger | kButtonDown, 3, 4);
  console_->runFor(kSaveWaitUs);
  const std::string log = console_->log().text();
  if (c.refusal == nullptr) {
    EXPECT_GT(fileOnStick(statePath('d')).size(), 0x100u) << log;
    EXPECT_EQ(log.find("Ambervale: "), std::string::npos) << log;
  } else {
    EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
    EXPECT_TRUE(fileOnStick(statePath('d')).empty());
    EXPECT_EQ(console_->power().suspendCount(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, NetworkCheck, ::testing::ValuesIn(kNetworkCells),
                         [](const ::testing::TestParamInfo<NetworkCell>& param) { return param.param.name; });

// An import the firmware leaves unlinked: the module that has it names it
// through the kernel's printf and stays out of the way; the game plays on.
class UnlinkedImport : public MatrixConsole {
 protected:
  void bootWithout(const char* library, u32 nid) {
#if defined(AMBERVALE_SKIP_EMULATED_SCENARIO)
    GTEST_SKIP() << "runs in the build without sanitizers (the shipped files are emulated code only)";
#endif
    const matrix::Cell* cell = cellOf("6.61", model::firmware::CustomFirmware::kPro);
    ASSERT_NE(cell, nullptr);
    boot(*cell, [&](model::ConsoleConfig& config) { config.unlinkedImports.push_back({library, nid}); });
  }

  // The rightmost pixel of the warning colour in the top notice line, or -1.
  int rightmostWarningPixel() {
    int rightmost = -1;
    for (s32 y = 0; y < kNoticeLineHeight; ++y) {
      for (s32 x = 0; x < 480; ++x) {
        if (shownPixel(x, y) == kWarningText && x > rightmost) rightmost = x;
      }
    }
    return rightmost;
  }
  // Whether the notice shows a text of this many characters: its last
  // character is drawn there (6 pixels apart, 8 in from the box's edge).
  bool showsTextOfLength(int length) {
    const int rightmost = rightmostWarningPixel();
    return rightmost >= 8 + 6 * (length - 1) && rightmost < 8 + 6 * length;
  }
  static constexpr u32 kWarningText = 0x000000FF;
  static constexpr s32 kNoticeLineHeight = 24;
  void expectTheGamePlaysOn() {
    const u32 frame = console_->game().frameCounter();
    console_->runFor(300'000);
    EXPECT_GT(console_->game().frameCounter(), frame + 10);
  }
};

TEST_F(UnlinkedImport, InTheMenuItIsNamedAndTheMenuStaysOut) {
  bootWithout("UtilsForKernel", 0x920F104A);
  if (IsSkipped()) return;
  EXPECT_NE(console_->log().text().find("PspVelmoraGlintMod: UtilsForKernel 0x920F104A not linked"),
            std::string::npos)
      << console_->log().text();
  staysOutOfTheWay();
  expectTheGamePlaysOn();
}

TEST_F(UnlinkedImport, InTheEngineItIsNamedAndTheEngineDeclines) {
  // The power service's suspend request: the engine's import only.
  bootWithout("scePower_driver", 0xAC32C9CC);
  if (IsSkipped()) return;
  EXPECT_NE(console_->log().text().find("Ambervale: scePower_driver 0xAC32C9CC not linked"), std::string::npos)
      << console_->log().text();
  tap(kButtonRTrigger | kButtonDown, 3, 4);
  console_->runFor(1'000'000);
  EXPECT_EQ(console_->power().suspendCount(), 0u) << "nothing runs on an unlinked call";
  expectTheGamePlaysOn();
  // L+R: the menu says why there are no states, one line after the other.
  const std::string lines[] = {"STATE ENGINE NOT LOADED", "scePower_driver 0xAC32C9CC"};
  console_->controller().press(kOpenMenu, console_->now(), 4 * kFrameUs);
  for (const std::string& line : lines) {
    EXPECT_TRUE(console_->runUntil([&] { return showsTextOfLength(static_cast<int>(line.size())); }, 3'000'000))
        << line;
  }
  EXPECT_TRUE(console_->runUntil([&] { return rightmostWarningPixel() < 0; }, 3'000'000)) << "and goes";
  EXPECT_NE(shownPixel(0, 0), kMenuPanel) << "no menu";
  expectTheGamePlaysOn();
}

// Variants of one cell (6.61 on a PSP-3000) in what the console does around a
// save, each with what the player sees: a quick save and a quick load.
u32 refuseEveryQuery(u32 event, u32, u32, u32) { return event == 0x100 ? static_cast<u32>(-1) : 0; }

// The warning colour of the default settings in the shown 8888 frame.
constexpr u32 kWarningRed = 0x000000FF;
// How long each hold lasts.
constexpr u64 kHoldUs = 3'000'000;

enum class Variant { kPowerLockAcrossTheSave, kBusyMediaEngine, kRefusingQueryHandler, kSlowCard, kCardNotReadyAfterWake };

const char* variantName(Variant variant) {
  switch (variant) {
    case Variant::kPowerLockAcrossTheSave: return "PowerLockAcrossTheSave";
    case Variant::kBusyMediaEngine: return "BusyMediaEngineAt0x402";
    case Variant::kRefusingQueryHandler: return "QueryRefusedByAnotherHandler";
    case Variant::kSlowCard: return "CardSpeedSlow";
    case Variant::kCardNotReadyAfterWake: return "CardNotReadyAfterWake";
  }
  return "?";
}

class CellVariant : public MatrixConsole, public ::testing::WithParamInterface<Variant> {
 protected:
  void bootVariant(const Adjust& adjust) {
    const matrix::Cell* cell = cellOf("6.61", model::firmware::CustomFirmware::kPro);
    ASSERT_NE(cell, nullptr);
    boot(*cell, adjust);
  }
  bool warningShown() {
    for (s32 y = 0; y < 24; ++y) {
      for (s32 x = 0; x < 200; ++x) {
        if (shownPixel(x, y) == kWarningRed) return true;
      }
    }
    return false;
  }
  // The save waits while the hold lasts, the game playing on; then it goes
  // through as usual.
  void expectHeldSave(const std::function<void()>& release) {
    saved_ = {};
    restoring_ = false;
    const u32 frame = console_->game().frameCounter();
    tap(kButtonRTrigger | kButtonDown, 3, 4);
    console_->runFor(kHoldUs);
    EXPECT_FALSE(saved_.taken) << "held up";
    EXPECT_GT(console_->game().frameCounter(), frame + 100) << "the game plays on meanwhile";
    release();
    expectSave([] {}, 'd', "quick save after the hold");
  }
};

TEST_P(CellVariant, WhatThePlayerSees) {
#if defined(AMBERVALE_SKIP_EMULATED_SCENARIO)
  GTEST_SKIP() << "runs in the build without sanitizers (the shipped files are emulated code only)";
#endif
  const Variant variant = GetParam();
  bootVariant([&](model::ConsoleConfig& config) {
    if (variant == Variant::kSlowCard) config.card = model::CardKind::kSlow;
    if (variant == Variant::kCardNotReadyAfterWake) config.cardNotReadyAfterWakeUs = 2'000'000;
  });
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(unlinkedImports(), "");
  switch (variant) {
    case Variant::kPowerLockAcrossTheSave:
      // The game holds a power lock when the save is asked for: the screen goes
      // dark only once it lets go, and the state is saved.
      console_->power().lockPower();
      expectHeldSave([&] { console_->power().unlockPower(); });
      break;
    case Variant::kBusyMediaEngine:
      console_->mediaEngine().start();
      // Busy a little past the moment the test looks.
      console_->mediaEngine().keepBusyUntil(console_->now() + kHoldUs + 500'000);
      expectHeldSave([] {});
      break;
    case Variant::kRefusingQueryHandler: {
      // Another plug-in refuses every suspend: the console never sleeps, the
      // player is told the state was not saved, and once it is gone saving works.
      const ConsoleAddress address = console_->memory().reserve(sizeof(platform::SysEventHandler), 4, "refuser");
      auto* record = reinterpret_cast<platform::SysEventHandler*>(console_->memory().bytes(address, 64));
      record->size = sizeof(platform::SysEventHandler);
      record->typeMask = 0x00ffff00;
      record->handler = platform::codeAddressOf<&refuseEveryQuery>();
      ASSERT_EQ(console_->power().registerHandler(record), 0);
      tap(kButtonRTrigger | kButtonDown, 3, 4);
      EXPECT_TRUE(console_->runUntil([&] { return warningShown(); }, kSaveWaitUs)) << "STATE NOT SAVED!";
      EXPECT_FALSE(console_->power().lastWake().has_value()) << "never asleep";
      EXPECT_TRUE(fileOnStick(statePath('d')).empty());
      console_->runFor(4'000'000);
      ASSERT_EQ(console_->power().unregisterHandler(record), 0);
      expectSave([&] { tap(kButtonRTrigger | kButtonDown, 3, 4); }, 'd', "quick save once it is gone");
      break;
    }
    case Variant::kSlowCard:
    case Variant::kCardNotReadyAfterWake:
      expectSave([&] { tap(kButtonRTrigger | kButtonDown, 3, 4); }, 'd', "quick save");
      break;
  }
  expectLoad([&] { tap(kButtonLTrigger | kButtonDown, 3, 4); }, "quick load");
}

INSTANTIATE_TEST_SUITE_P(Variants, CellVariant,
                         ::testing::Values(Variant::kPowerLockAcrossTheSave, Variant::kBusyMediaEngine,
                                           Variant::kRefusingQueryHandler, Variant::kSlowCard,
                                           Variant::kCardNotReadyAfterWake),
                         [](const ::testing::TestParamInfo<Variant>& variantInfo) {
                           return std::string(variantName(variantInfo.param));
                         });

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table") == 0) {
      std::fputs(matrix::compatibilityTable(matrix::allCells()).c_str(), stdout);
      return 0;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
