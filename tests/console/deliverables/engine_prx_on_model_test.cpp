// The shipped engine file itself on the console model: the firmware's plug-in
// loader loads ambervale_umdid.prx from the memory stick, the model's PRX
// loader places, relocates and links it, and everything the engine does runs
// on the emulated CPU: its threads, the shortcut buttons, the hand-written
// save trampoline and restore forwarder over the power service's hook site,
// and the suspend-time images it carries. A shortcut save and a shortcut load
// must bring the saved moment back, as with the host build of the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/suspend/image_header.h"
#include "model/config.h"
#include "model/console.h"
#include "model/kernel/console_modules.h"
#include "model/devices/controller.h"
#include "model/cpu/cpu.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/power.h"
#include "model/kernel/prx_loader.h"
#include "model/kernel/scheduler.h"
#include "model/game/toy_game.h"
#include "platform/records.h"
#include "tests/console/deliverables/shipped_modules_fixture.h"

namespace {

using ambervale::suspend::ImageHeader;

constexpr char kEngineFile[] = "ambervale_umdid.prx";
constexpr char kPluginDir[] = "ms0:/seplugins";
constexpr char kStateDir[] = "ms0:/seplugins/SAVESTATE";
constexpr char kStateFile[] = "ms0:/seplugins/SAVESTATE/ABCD12345_u.bin";
constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;
constexpr u32 kLoadU = platform::kButtonLTrigger | platform::kButtonUp;

class EnginePrxOnTheModel : public shipped::ShippedModulesOnTheModel {
 protected:
  void SetUp() override {
    bootWith({kEngineFile});
    console_->modules().startPlugin(std::string(kPluginDir) + "/" + kEngineFile, kStateDir);
    console_->startGame();
    console_->runFor(200'000);
  }

  void hold(u32 buttons) {
    console_->controller().press(buttons, console_->now(), 100'000);
    console_->runFor(100'000);
  }

  std::vector<u8> stateFile() { return fileOnStick(kStateFile); }
};

TEST_F(EnginePrxOnTheModel, ShortcutSaveThenLoadBringsTheSavedMomentBack) {
#if defined(AMBERVALE_SKIP_EMULATED_SCENARIO)
  GTEST_SKIP() << "runs in the build without sanitizers (emulated code only)";
#endif
  ASSERT_NE(console_->modules().find("Ambervale"), nullptr);

  const usize writesBeforeSave = console_->io().callCount(model::IoCall::Write);
  hold(kSaveU);
  ASSERT_TRUE(console_->runUntil([&] { return saved_.taken; }, 5'000'000))
      << console_->power().eventLog();
  // The wake alarm, then the write after the resume.
  ASSERT_TRUE(console_->runUntil(
      [&] { return console_->io().callCount(model::IoCall::Write) > writesBeforeSave; },
      5'000'000));
  console_->runFor(100'000);
  const std::vector<u8> file = stateFile();
  ImageHeader header{};
  ASSERT_GE(file.size(), sizeof header);
  std::memcpy(&header, file.data(), sizeof header);
  EXPECT_EQ(header.magicA, ambervale::suspend::kMagicA);
  EXPECT_EQ(header.marker, ambervale::suspend::kMarkerSnapshot);
  EXPECT_EQ(file.size(), header.block2Offset + header.block2Length);
  // The power service's suspend operation found every register, sp and frame
  // word it keeps across the hooked call as it left them; the hooked call's
  // entry sp is in the header, its caller's registers below it.
  const u32 savedSuspend = console_->power().suspendCount();
  EXPECT_EQ(console_->power().checkedOperations(), std::vector<u32>{savedSuspend});
  EXPECT_NE(header.savedStack, 0u);
  // The game went on after the save.
  const u32 frameAfterSave = console_->game().frameCounter();
  EXPECT_GT(frameAfterSave, saved_.frame);

  restoring_ = true;
  const usize writesBefore = console_->io().callCount(model::IoCall::Write);
  hold(kLoadU);
  ASSERT_TRUE(console_->runUntil([&] { return restored_.taken; }, 5'000'000))
      << console_->power().eventLog();
  EXPECT_EQ(restoreDifference_, 0u)
      << std::hex << restoreDifference_ << " " << console_->memory().describe(restoreDifference_);
  EXPECT_EQ(restored_.frame, saved_.frame);
  // After the wake-up the game runs on from the saved moment, and the
  // pending save the restored memory still held writes nothing.
  ASSERT_TRUE(console_->runUntil(
      [&] { return console_->game().frameCounter() > saved_.frame + 10; }, 5'000'000));
  console_->runFor(1'000'000);
  EXPECT_EQ(console_->io().callCount(model::IoCall::Write), writesBefore);
  EXPECT_EQ(console_->memory().read32(0x8a000008), ambervale::suspend::kMarkerRestored);
  EXPECT_EQ(stateFile(), file);
  // The load went on in the saved suspend's operation, at its sp and with its
  // registers: it found the values of the saved suspend.
  EXPECT_EQ(console_->power().checkedOperations(), (std::vector<u32>{savedSuspend, savedSuspend}));
}

}  // namespace
