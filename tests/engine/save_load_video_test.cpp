// Video memory and the Media Engine across a save and a load, in each of the
// display's pixel formats, with the real suspend-time routines: the console's
// own suspend keeps both (video memory copied into the volatile memory, the
// Media Engine's memory at the top of the upper memory), and the image the
// engine takes late in that suspend holds those copies.
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "model/kernel/console_modules.h"
#include "model/devices/media_engine.h"
#include "model/memory/memory.h"
#include "model/kernel/partitions.h"
#include "model/kernel/power.h"
#include "model/game/toy_game.h"
#include "model/game/toy_game_texture.h"
#include "platform/memory_map.h"
#include "platform/records.h"

namespace engine_test {
namespace {

constexpr u32 kSaveU = platform::kButtonRTrigger | platform::kButtonUp;
constexpr u32 kLoadU = platform::kButtonLTrigger | platform::kButtonUp;
// The routines' window and stack, where they write into video memory.
constexpr ConsoleAddress kRoutinesLow = 0x040c8000;
constexpr ConsoleAddress kRoutinesHigh = 0x040ec000;
// The first event of every suspend, and the one after which the graphics
// driver has copied video memory.
constexpr u32 kQueryEvent = 0x100;
constexpr u32 kCopyEvent = 0x4003;

// Each suspend cycle as the test saw it.
struct Cycle {
  std::vector<u8> videoAtCopy;     // video memory right after event 0x4003
  std::vector<u8> videoAtHook;     // when the hooked function's body ran
  std::vector<u8> mediaEngineAtHook;
  std::vector<u8> videoAtResume;   // right after event 0x400000, nothing else run yet
  std::vector<u8> mediaEngineAtResume;
};

std::string firstDifference(const std::vector<u8>& now, const std::vector<u8>& expected, ConsoleAddress base) {
  if (now.size() != expected.size()) return "sizes differ";
  for (usize i = 0; i < now.size(); ++i) {
    if (now[i] != expected[i]) {
      char text[64];
      std::snprintf(text, sizeof text, "first difference at 0x%08x", base + static_cast<u32>(i));
      return text;
    }
  }
  return "equal";
}

class VideoAcrossStates : public EngineScenario, public ::testing::WithParamInterface<s32> {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam() != 3) GTEST_SKIP() << "under the sanitizers one pixel format (8888) is enough: each run is slow there";
#endif
    model::ConsoleConfig config = defaultConfig();
    config.gamePixelFormat = GetParam();
    boot(config);
    ASSERT_TRUE(console().mediaEngine().started());
    console().power().setEventObserver([this](u32 event) {
      if (event == kQueryEvent) {
        cycles_.emplace_back();
      } else if (event == kCopyEvent) {
        cycles_.back().videoAtCopy = video();
      } else if (event == platform::kEventResumed) {
        cycles_.back().videoAtResume = video();
        cycles_.back().mediaEngineAtResume = console().mediaEngine().memory();
      }
    });
    model::powerFunctionObserver() = [this] {
      cycles_.back().videoAtHook = video();
      cycles_.back().mediaEngineAtHook = console().mediaEngine().memory();
    };
  }

  std::vector<u8> video() {
    const u8* at = console().memory().bytes(platform::kVideoMemory, platform::kVideoMemorySize);
    return {at, at + platform::kVideoMemorySize};
  }
  bool routinesLeftATrace(const Cycle& c) {
    const u32 from = kRoutinesLow - platform::kVideoMemory;
    const u32 length = kRoutinesHigh - kRoutinesLow;
    return std::memcmp(c.videoAtHook.data() + from, c.videoAtCopy.data() + from, length) != 0;
  }
  bool textureIntact() { return model::toyGameTextureIntact(console().memory(), GetParam()); }

  void saveU() {
    const usize before = cycles_.size();
    hold(kSaveU);
    settle();
    ASSERT_EQ(cycles_.size(), before + 1) << console().power().eventLog();
    ASSERT_FALSE(cycles_.back().videoAtResume.empty());
    ASSERT_TRUE(fileExists(statePath('u')));
  }

  std::vector<Cycle> cycles_;
};

// A save: the picture and the whole video memory after the resume are those
// of the moment the suspend copied them, although the routines wrote into
// their window meanwhile.
TEST_P(VideoAcrossStates, ASaveLeavesThePictureAndVideoMemoryAsTheyWere) {
  saveU();
  const Cycle& save = cycles_[0];
  EXPECT_TRUE(routinesLeftATrace(save)) << "the routines ran in video memory";
  EXPECT_EQ(firstDifference(save.videoAtResume, save.videoAtCopy, platform::kVideoMemory), "equal");
  EXPECT_TRUE(textureIntact());
}

// A load: the saved moment's video memory (both frame buffers, the texture)
// and Media Engine memory come back byte for byte, although both were changed
// after the save.
TEST_P(VideoAcrossStates, ALoadBringsTheSavedVideoMemoryAndMediaEngineBack) {
  saveU();
  settle(500'000);
  // A careless game: it paints over all of video memory, texture included.
  u8* vram = console().memory().bytes(platform::kVideoMemory, platform::kVideoMemorySize);
  for (u32 i = 0; i < platform::kVideoMemorySize; ++i) vram[i] = static_cast<u8>(i * 7 + 3);
  ASSERT_FALSE(textureIntact());
  hold(kLoadU);
  settle();
  ASSERT_EQ(cycles_.size(), 2u) << console().power().eventLog();
  const Cycle& save = cycles_[0];
  const Cycle& load = cycles_[1];
  ASSERT_FALSE(load.videoAtResume.empty());
  // What the load's own suspend copied was not the saved moment.
  EXPECT_NE(load.videoAtCopy, save.videoAtCopy);
  EXPECT_EQ(firstDifference(load.videoAtResume, save.videoAtCopy, platform::kVideoMemory), "equal");
  EXPECT_NE(load.mediaEngineAtHook, save.mediaEngineAtHook) << "the Media Engine worked on after the save";
  EXPECT_EQ(firstDifference(load.mediaEngineAtResume, save.mediaEngineAtHook, model::MediaEngine::kSaveArea), "equal");
  EXPECT_TRUE(textureIntact());
}

// The game holds the volatile memory when the save is asked for: the suspend
// waits in its phase-1 loop with the game playing on, and goes on once the
// game lets go; the save is then whole, video memory included.
TEST_P(VideoAcrossStates, ASaveWaitsWhileTheGameKeepsTheVolatileMemory) {
  console().partitions().lockVolatileForGame();
  const u32 frameAsked = console().game().frameCounter();
  hold(kSaveU);
  settle(400'000);
  ASSERT_EQ(cycles_.size(), 1u);
  EXPECT_TRUE(cycles_[0].videoAtCopy.empty()) << "not frozen yet";
  EXPECT_TRUE(console().power().suspending());
  EXPECT_FALSE(fileExists(statePath('u')));
  EXPECT_GE(console().game().frameCounter(), frameAsked + 25) << "the game plays on";
  EXPECT_NE(console().power().eventLog().find("held up by the volatile memory's lock"), std::string::npos);

  console().partitions().unlockVolatileForGame();
  const u32 frameReleased = console().game().frameCounter();
  settle();
  ASSERT_EQ(cycles_.size(), 1u) << console().power().eventLog();
  EXPECT_TRUE(fileExists(statePath('u')));
  EXPECT_GE(console().game().frameCounter(), frameReleased);
  EXPECT_EQ(firstDifference(cycles_[0].videoAtResume, cycles_[0].videoAtCopy, platform::kVideoMemory), "equal");
  EXPECT_TRUE(textureIntact());
}

std::string formatName(const ::testing::TestParamInfo<s32>& format) {
  static const char* const kNames[] = {"Rgb565", "Rgba5551", "Rgba4444", "Rgba8888"};
  return kNames[format.param & 3];
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoAcrossStates, ::testing::Values(0, 1, 2, 3), formatName);

}  // namespace
}  // namespace engine_test
