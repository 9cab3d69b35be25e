// Saves and loads carried end to end on the console model, with the real
// suspend-time routines on the emulated CPU.
#include <gmock/gmock.h>

#include <cstring>

#include "engine/engine_state.h"
#include "engine/suspend/image_header.h"
#include "engine_fixture.h"
#include "model/kernel/console_modules.h"
#include "model/io/io.h"
#include "model/kernel/modules.h"
#include "model/memory/memory.h"
#include "model/memory/memory_moment.h"
#include "model/kernel/power.h"
#include "model/game/toy_game.h"
#include "platform/mips.h"
#include "platform/records.h"

namespace engine_test {
namespace {

using ambervale::suspend::ImageHeader;

constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;
constexpr u32 kLoadU = platform::kButtonLTrigger | platform::kButtonUp;

ImageHeader headerOf(const std::vector<u8>& file) {
  ImageHeader header{};
  if (file.size() >= sizeof header) std::memcpy(&header, file.data(), sizeof header);
  return header;
}

class SaveLoad : public EngineScenario {
 protected:
  // What memory and the game were at the moment of the last snapshot or restore.
  struct Moment {
    model::MemoryMoment memory;
    u32 frame = 0;
    bool taken = false;
  };

  void watchSuspends() {
    model::powerFunctionObserver() = [this] {
      Moment& m = restoring_ ? restored_ : saved_;
      if (restoring_) {
        // Compare in place: the moment right after the restore.
        restoreDifference_ = saved_.memory.firstDifference(console());
        m.frame = console().game().frameCounter();
      } else {
        m.memory.capture(console());
        m.frame = console().game().frameCounter();
      }
      m.taken = true;
    };
  }

  Moment saved_;
  Moment restored_;
  bool restoring_ = false;
  u32 restoreDifference_ = 0xffffffff;
};

TEST_F(SaveLoad, ShortcutSaveThenLoadBringsTheSavedMomentBack) {
  boot();
  watchSuspends();
  const u32 hookSite = ambervale::engineState().powerHookSite;
  const u32 hookWords[2] = {console().memory().read32(hookSite), console().memory().read32(hookSite + 4)};

  hold(kSaveU);
  // The first picture the game draws after the save is the one to see again
  // after the load.
  ASSERT_TRUE(console().runUntil(
      [&] { return saved_.taken && console().game().frameCounter() == saved_.frame + 1; }, 5'000'000))
      << console().power().eventLog();
  const u64 pictureAfterSave = console().game().shownPictureDigest();
  settle();
  const std::vector<u8> file = readHostFile(statePath('u'));
  const ImageHeader header = headerOf(file);
  ASSERT_EQ(header.magicA, ambervale::suspend::kMagicA);
  EXPECT_EQ(header.magicB, ambervale::suspend::kMagicB);
  EXPECT_EQ(header.marker, ambervale::suspend::kMarkerSnapshot);
  EXPECT_EQ(file.size(), header.block2Offset + header.block2Length);
  EXPECT_EQ(console().memory().read32(hookSite), hookWords[0]);
  EXPECT_EQ(console().memory().read32(hookSite + 4), hookWords[1]);

  // The game goes on after the save.
  const u32 frameAfterSave = console().game().frameCounter();
  settle(1'000'000);
  EXPECT_GT(console().game().frameCounter(), frameAfterSave + 30);

  restoring_ = true;
  const usize writesBefore = console().io().callCount(model::IoCall::Write);
  hold(kLoadU);
  ASSERT_TRUE(console().runUntil(
      [&] { return restored_.taken && console().game().frameCounter() == saved_.frame + 1; }, 5'000'000))
      << console().power().eventLog();
  EXPECT_EQ(console().game().shownPictureDigest(), pictureAfterSave);
  settle();
  EXPECT_EQ(restoreDifference_, 0u) << std::hex << restoreDifference_ << " "
                                     << console().memory().describe(restoreDifference_);
  EXPECT_EQ(restored_.frame, saved_.frame);
  // Memory after the restore still said a save was pending; nothing is written.
  EXPECT_EQ(console().io().callCount(model::IoCall::Write), writesBefore);
  EXPECT_EQ(console().memory().read32(0x8a000008), ambervale::suspend::kMarkerRestored);
  EXPECT_EQ(console().memory().read32(hookSite), hookWords[0]);
  EXPECT_EQ(console().memory().read32(hookSite + 4), hookWords[1]);
  EXPECT_EQ(readHostFile(statePath('u')), file);  // the file keeps marker 3
  // The game runs on from the saved moment.
  settle(500'000);
  EXPECT_GT(console().game().frameCounter(), saved_.frame + 10);
}

// The engine's own state after a load is the restored one; saves and loads go
// on working from there.
TEST_F(SaveLoad, SavesAndLoadsGoOnAfterALoad) {
  boot();
  watchSuspends();
  hold(kSaveU);
  settle();
  const u32 firstFrame = saved_.frame;
  restoring_ = true;
  hold(kLoadU);
  settle();
  ASSERT_TRUE(restored_.taken);
  EXPECT_EQ(restored_.frame, firstFrame);

  restoring_ = false;
  saved_ = {};
  restored_ = {};
  settle(1'000'000);
  hold(platform::kButtonRTrigger | platform::kButtonCross);
  settle();
  ASSERT_TRUE(saved_.taken);
  EXPECT_TRUE(fileExists(statePath('x')));
  restoring_ = true;
  hold(platform::kButtonLTrigger | platform::kButtonCross);
  settle();
  ASSERT_TRUE(restored_.taken);
  EXPECT_EQ(restoreDifference_, 0u);
  EXPECT_EQ(restored_.frame, saved_.frame);
}

// The power service's suspend operation keeps live values in every
// callee-saved register and in its frame across the hooked call, different for
// each suspend. A save hands them back as they were; a load goes on in the
// saved suspend's operation, at its sp and with its registers, which then
// finds the values of that suspend (memory is the saved moment's).
TEST_F(SaveLoad, ALoadGoesOnInTheSavedSuspendsOperationAtItsStackWithItsCalleeSavedRegisters) {
  boot();
  hold(kSaveU);
  settle();
  const u32 savedSuspend = console().power().suspendCount();
  const ImageHeader header = headerOf(readHostFile(statePath('u')));
  ASSERT_EQ(header.magicA, ambervale::suspend::kMagicA);
  // The hooked call's entry sp, with the caller's registers below it.
  EXPECT_NE(header.savedStack, 0u);
  EXPECT_EQ(header.savedStack % 16, 0u);
  hold(platform::kButtonRTrigger | platform::kButtonCross);
  settle();
  const u32 secondSave = console().power().suspendCount();
  EXPECT_THAT(console().power().checkedOperations(), ::testing::ElementsAre(savedSuspend, secondSave));

  hold(kLoadU);
  settle();
  EXPECT_EQ(console().memory().read32(0x8a000008), ambervale::suspend::kMarkerRestored);
  EXPECT_THAT(console().power().checkedOperations(),
              ::testing::ElementsAre(savedSuspend, secondSave, savedSuspend));
  EXPECT_GT(console().power().suspendCount(), secondSave);
}

// Before a reboot the flash drivers are registered afresh only after a restore.
TEST_F(SaveLoad, RebootReRegistersTheFlashOnlyAfterARestore) {
  boot();
  console().modules().rebootBefore();
  settle(100'000);
  for (const auto& event : console().io().deviceLog()) {
    EXPECT_NE(event.kind, model::DeviceEvent::Kind::DeleteDriver) << event.describe();
  }
}

TEST_F(SaveLoad, RebootAfterARestoreReRegistersTheFlash) {
  boot();
  hold(kSaveU);
  settle();
  hold(kLoadU);
  settle();
  ASSERT_EQ(ambervale::engineState().restoreSeen, 1u);
  const usize before = console().io().deviceLog().size();
  console().modules().rebootBefore();
  settle(100'000);
  std::vector<std::string> events;
  for (usize i = before; i < console().io().deviceLog().size(); ++i) {
    events.push_back(console().io().deviceLog()[i].describe());
  }
  std::string all;
  for (const auto& e : events) all += e + "\n";
  ASSERT_EQ(events.size(), 10u) << all;
  EXPECT_NE(events[3].find("lflash"), std::string::npos) << all;
  EXPECT_NE(events[7].find("flash0: lflash0:0,0 flashfat0: 1"), std::string::npos) << all;
}

}  // namespace
}  // namespace engine_test
