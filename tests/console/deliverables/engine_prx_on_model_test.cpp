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
#include "model/console_modules.h"
#include "model/controller.h"
#include "model/cpu.h"
#include "model/io.h"
#include "model/memory.h"
#include "model/modules.h"
#include "model/power.h"
#include "model/prx_loader.h"
#include "model/scheduler.h"
#include "model/toy_game.h"
#include "platform/records.h"
#include "tests/console/deliverables/deliverables_fixture.h"

namespace {

using ambervale::suspend::ImageHeader;

constexpr char kEngineFile[] = "ambervale_umdid.prx";
constexpr char kPluginDir[] = "ms0:/seplugins";
constexpr char kStateDir[] = "ms0:/seplugins/SAVESTATE";
constexpr char kStateFile[] = "ms0:/seplugins/SAVESTATE/ABCD12345_u.bin";
constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;
constexpr u32 kLoadU = platform::kButtonLTrigger | platform::kButtonUp;
constexpr ConsoleAddress kMainMemory = 0x88000000;
constexpr u32 kMainSize = 0x02000000;
constexpr ConsoleAddress kUpperTop = 0x8bc00000;
constexpr u32 kUpperTopSize = 0x00400000;
// The hooked call's own frame at the top of its emulated stack holds what the
// call itself wrote after the snapshot or the restore.
constexpr u32 kHookedFrameBytes = 0x100;

std::vector<u8> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

class EnginePrxOnTheModel : public ::testing::Test {
 protected:
  struct Moment {
    std::vector<u8> main;
    std::vector<u8> upper;
    u32 frame = 0;
    bool taken = false;
  };

  void SetUp() override {
    model::ConsoleConfig config;
    const std::string id = "ABCD-12345";
    config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(id.begin(), id.end());
    console_ = std::make_unique<model::Console>(config);
    const auto root = console_->io().memoryStickRoot();
    std::filesystem::create_directories(root / "seplugins" / "SAVESTATE");
    const auto file = root / "seplugins" / kEngineFile;
    std::filesystem::copy_file(deliverables::modulePath("ambervale_umdid", ".prx"), file);
    model::Console* console = console_.get();
    console_->modules().registerModuleFile(
        kEngineFile, [console, file] { return model::placePrx(*console, readBytes(file)); });

    model::powerFunctionObserver() = [this] {
      if (restoring_) {
        restoreDifference_ = firstDifference();
        restored_.frame = console_->game().frameCounter();
        restored_.taken = true;
      } else {
        saved_.main.assign(console_->memory().bytes(kMainMemory, kMainSize),
                           console_->memory().bytes(kMainMemory, kMainSize) + kMainSize);
        saved_.upper.assign(console_->memory().bytes(kUpperTop, kUpperTopSize),
                            console_->memory().bytes(kUpperTop, kUpperTopSize) + kUpperTopSize);
        saved_.frame = console_->game().frameCounter();
        saved_.taken = true;
      }
    };
    console_->modules().startPlugin(std::string(kPluginDir) + "/" + kEngineFile, kStateDir);
    console_->startGame();
    console_->runFor(200'000);
  }
  void TearDown() override {
    model::powerFunctionObserver() = nullptr;
    console_.reset();
  }

  void hold(u32 buttons) {
    console_->controller().press(buttons, console_->now(), 100'000);
    console_->runFor(100'000);
  }

  bool inHookedCallFrame(u32 address) const {
    const std::string what = console_->memory().describe(address);
    const std::string prefix = "an emulated stack +0x";
    if (what.rfind(prefix, 0) != 0) return false;
    const u32 offset = static_cast<u32>(std::stoul(what.substr(prefix.size()), nullptr, 16));
    return offset >= model::Cpu::kEmulatedStackSize - kHookedFrameBytes;
  }
  // The first address whose byte differs from the saved moment, skipping the
  // power service thread's stack; 0 when none does. Blocks that compare equal
  // are passed over whole.
  u32 firstDifference() {
    const auto stack = console_->scheduler().stackOf(console_->power().serviceThread());
    const u32 skipFrom = stack ? stack->base : 0;
    const u32 skipTo = stack ? stack->base + stack->size : 0;
    auto firstIn = [&](ConsoleAddress start, u32 size, const std::vector<u8>& expected) -> u32 {
      const u8* now = console_->memory().bytes(start, size);
      constexpr u32 kBlock = 0x1000;
      for (u32 block = 0; block < size; block += kBlock) {
        if (std::memcmp(now + block, expected.data() + block, kBlock) == 0) continue;
        for (u32 i = block; i < block + kBlock; ++i) {
          const u32 address = start + i;
          if (address >= skipFrom && address < skipTo) continue;
          if (now[i] != expected[i] && !inHookedCallFrame(address)) return address;
        }
      }
      return 0;
    };
    const u32 inMain = firstIn(kMainMemory, kMainSize, saved_.main);
    return inMain != 0 ? inMain : firstIn(kUpperTop, kUpperTopSize, saved_.upper);
  }

  std::vector<u8> stateFile() {
    const auto path = console_->io().hostPathOf(kStateFile);
    return path ? readBytes(*path) : std::vector<u8>();
  }

  std::unique_ptr<model::Console> console_;
  Moment saved_;
  Moment restored_;
  bool restoring_ = false;
  u32 restoreDifference_ = 0xffffffff;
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
}

}  // namespace
