// The shipped menu file itself on the console model: the firmware's plug-in
// loader loads velmora_glint_mod.prx from the memory stick, the menu loads
// the shipped ambervale_umdid.prx beside it, and both run on the emulated CPU
// through the model's PRX loader: the menu's hooks, its threads, its drawing
// (whose text goes through the kernel's formatter and the menu's own sink) and
// the engine it binds. The menu must open with L+R, and a quick save and a
// quick load must bring the saved moment back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/suspend/image_header.h"
#include "menu/ui/screen_layout.h"
#include "model/config.h"
#include "model/console.h"
#include "model/kernel/console_modules.h"
#include "model/devices/controller.h"
#include "model/cpu/cpu.h"
#include "model/devices/display.h"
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

constexpr char kMenuFile[] = "velmora_glint_mod.prx";
constexpr char kEngineFile[] = "ambervale_umdid.prx";
constexpr char kMenuPath[] = "ms0:/seplugins/velmora_glint_mod.prx";
// The default settings keep the states in the memory stick's PSP folder.
constexpr char kStateFile[] = "ms0:/PSP/SAVESTATE/ABCD12345_u.bin";
constexpr u32 kOpenMenu = platform::kButtonLTrigger | platform::kButtonRTrigger;
constexpr u32 kQuickSaveU = platform::kButtonRTrigger | platform::kButtonUp;
constexpr u32 kQuickLoadU = platform::kButtonLTrigger | platform::kButtonUp;
constexpr u64 kFrameUs = 16'683;
// The menu's panel frame (the default ForegroundColor) in the shown 8888 frame.
constexpr u32 kMenuPanel = 0x00FFFFFF;

class MenuPrxOnTheModel : public shipped::ShippedModulesOnTheModel {
 protected:
  void SetUp() override {
    bootWith({kMenuFile, kEngineFile});
    console_->modules().startPlugin(kMenuPath);
    console_->startGame();
    console_->runFor(300'000);
  }

  void tap(u32 buttons, int frames, int after) {
    console_->controller().press(buttons, console_->now(), static_cast<u64>(frames) * kFrameUs);
    console_->runFor(static_cast<u64>(frames + after) * kFrameUs);
  }

  u32 shownPixel(s32 x, s32 y) {
    const auto& frame = console_->display().frameBuffer();
    return console_->memory().read32(frame.topAddress +
                                     4 * static_cast<u32>(y * frame.bufferWidth + x));
  }
  // Pixels of the mode panel's lines (the modes and the key help) that are
  // not its fill, which shows left of the lines: the glyphs of the text the
  // menu formatted.
  u32 textPixelsInModePanel() {
    namespace layout = velmora::layout;
    const u32 fill = shownPixel(layout::kModeLines.x - 2, layout::kModeLines.y);
    u32 count = 0;
    for (s32 y = layout::kModeLines.y; y < layout::kShutdownHelp.y + layout::kLinePitch; ++y) {
      for (s32 x = layout::kModeLines.x; x < layout::kModePanel.w - layout::kModeLines.x; ++x) {
        if (shownPixel(x, y) != fill) ++count;
      }
    }
    return count;
  }

  std::vector<u8> stateFile() { return fileOnStick(kStateFile); }
};

TEST_F(MenuPrxOnTheModel, TheMenuLoadsTheEngineAndOpensWithLAndR) {
  ASSERT_NE(console_->modules().find("PspVelmoraGlintMod"), nullptr);
  ASSERT_NE(console_->modules().find("Ambervale"), nullptr) << "the menu loads the engine itself";
  ASSERT_NE(shownPixel(0, 0), kMenuPanel);
  tap(kOpenMenu, 4, 4);
  EXPECT_EQ(shownPixel(0, 0), kMenuPanel) << "the menu's panel on the shown frame";
  // Every line goes through the kernel's formatter into the menu's own sink.
  EXPECT_GT(textPixelsInModePanel(), 100u) << "the panel's text";
}

TEST_F(MenuPrxOnTheModel, QuickSaveThenQuickLoadBringsTheSavedMomentBack) {
#if defined(AMBERVALE_SKIP_EMULATED_SCENARIO)
  GTEST_SKIP() << "runs in the build without sanitizers (emulated code only)";
#endif
  ASSERT_NE(console_->modules().find("Ambervale"), nullptr);
  tap(kQuickSaveU, 3, 4);
  ASSERT_TRUE(console_->runUntil([&] { return saved_.taken; }, 5'000'000))
      << console_->power().eventLog();
  ASSERT_TRUE(console_->runUntil([&] { return stateFile().size() > sizeof(ambervale::suspend::ImageHeader); },
                                 5'000'000));
  console_->runFor(500'000);
  const std::vector<u8> file = stateFile();
  ambervale::suspend::ImageHeader header{};
  ASSERT_GE(file.size(), sizeof header);
  std::memcpy(&header, file.data(), sizeof header);
  EXPECT_EQ(header.magicA, ambervale::suspend::kMagicA);
  EXPECT_EQ(file.size(), header.block2Offset + header.block2Length);
  EXPECT_GT(console_->game().frameCounter(), saved_.frame) << "the game went on after the save";

  restoring_ = true;
  const u32 suspends = console_->power().suspendCount();
  tap(kQuickLoadU, 3, 4);
  ASSERT_TRUE(console_->runUntil([&] { return restored_.taken; }, 5'000'000))
      << console_->power().eventLog();
  EXPECT_EQ(restoreDifference_, 0u)
      << std::hex << restoreDifference_ << " " << console_->memory().describe(restoreDifference_);
  EXPECT_EQ(restored_.frame, saved_.frame);
  EXPECT_EQ(console_->power().suspendCount(), suspends + 1);
  EXPECT_TRUE(console_->runUntil(
      [&] { return console_->game().frameCounter() > saved_.frame + 10; }, 5'000'000))
      << console_->scheduler().describeThreads();
}

}  // namespace
