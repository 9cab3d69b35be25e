// What the console's own suspend does with memory: the volatile-memory lock
// the power service holds, the video memory's copy and the Media Engine's
// image, and where the hooked function sees them.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/devices/edram_copy.h"
#include "model/devices/media_engine.h"
#include "model/kernel/partitions.h"
#include "model/kernel/scheduler_errors.h"
#include "platform/address.h"
#include "platform/memory_map.h"
#include "tests/model/kernel/power/power_fixture.h"

namespace model::testing {
namespace {

std::vector<u8> bytesAt(ConsoleAddress address, u32 length) {
  const u8* at = Console::current().memory().bytes(address, length);
  return {at, at + length};
}

void fillWithNoise(ConsoleAddress address, u32 length, u32 seed) {
  u8* at = Console::current().memory().bytes(address, length);
  for (u32 i = 0; i < length; i += 4) {
    seed = seed * 1664525u + 1013904223u;
    std::memcpy(at + i, &seed, 4);
  }
}

// What the hooked function found, and what it did to memory.
struct AtTheHook {
  bool called = false;
  VolatileHolder holder = VolatileHolder::None;
  std::vector<u8> videoCopy;        // the volatile memory's first 2 MiB
  std::vector<u8> mediaEngineSave;  // partition 11
  bool mediaEngineHalted = false;
};
AtTheHook atHook;
// The word the hook changes in the Media Engine's saved image.
constexpr u32 kImageWordChanged = 0x123450;

// Like the engine's routines: it writes all over video memory, and it changes
// the Media Engine's image, which a load would put back as the saved one.
u32 scribblingHook(u32) {
  Console& console = Console::current();
  atHook.called = true;
  atHook.holder = console.partitions().volatileHolder();
  atHook.videoCopy = bytesAt(kVideoMemoryCopy, kVideoMemoryCopySize);
  atHook.mediaEngineSave = bytesAt(MediaEngine::kSaveArea, MediaEngine::kMemorySize);
  atHook.mediaEngineHalted = console.mediaEngine().halted();
  fillWithNoise(platform::kVideoMemory, platform::kVideoMemorySize, 77);
  console.memory().write32(MediaEngine::kSaveArea + kImageWordChanged, 0xfeedface);
  return 0;
}

u32 alarmAtPhaseOne(u32 event, u32, u32, u32) {
  if (event == platform::kEventSuspending) {
    note("event 0x401");
    u64 tick = 0;
    sceRtcGetCurrentTick(&tick);
    sceRtcTickAddSeconds(&tick, &tick, 2);
    sceRtcSetAlarmTick(&tick);
  }
  return 0;
}

class SuspendCopies : public PowerTest {
 protected:
  SuspendCopies() {
    atHook = {};
    EXPECT_EQ(sceKernelRegisterSysEventHandler(handlerRecord(0x00ffff00, platform::codeAddressOf<&alarmAtPhaseOne>())), 0);
  }
  Partitions& partitions() { return console_.partitions(); }
  MediaEngine& mediaEngine() { return console_.mediaEngine(); }
};

TEST_F(SuspendCopies, VideoMemoryAndTheMediaEngineComeBackFromTheirCopies) {
  mediaEngine().start();
  scheduler().runFor(100'000);
  EXPECT_GE(mediaEngine().workSteps(), 19u);
  fillWithNoise(platform::kVideoMemory, platform::kVideoMemorySize, 5);
  const std::vector<u8> video = bytesAt(platform::kVideoMemory, platform::kVideoMemorySize);
  const std::vector<u8> mediaEngineMemory = mediaEngine().memory();
  power().setHookableFunction(platform::codeAddressOf<&scribblingHook>(), 0);

  // The moment the resume is complete, before anything else runs.
  std::vector<u8> videoAtResume;
  std::vector<u8> mediaEngineAtResume;
  power().setEventObserver([&](u32 event) {
    if (event != platform::kEventResumed) return;
    videoAtResume = bytesAt(platform::kVideoMemory, platform::kVideoMemorySize);
    mediaEngineAtResume = mediaEngine().memory();
    EXPECT_FALSE(mediaEngine().halted());
    EXPECT_EQ(partitions().volatileHolder(), VolatileHolder::None);
  });

  ASSERT_EQ(scePowerRequestSuspend(), 0);
  scheduler().runFor(3'000'000);
  ASSERT_TRUE(atHook.called);
  ASSERT_FALSE(power().suspending()) << power().eventLog();
  // The hook ran frozen, after the copies: main memory held both.
  EXPECT_EQ(atHook.holder, VolatileHolder::PowerService);
  EXPECT_TRUE(atHook.videoCopy == video);
  EXPECT_TRUE(atHook.mediaEngineSave == mediaEngineMemory);
  EXPECT_TRUE(atHook.mediaEngineHalted);
  // Video memory is the one of 0x4003, not what the hook left there; the
  // Media Engine was rebooted from its image as the hook left it.
  EXPECT_TRUE(videoAtResume == video);
  std::vector<u8> rebooted = mediaEngineMemory;
  for (u32 i = 0; i < 4; ++i) rebooted.at(kImageWordChanged + i) = static_cast<u8>(0xfeedfaceu >> (8 * i));
  EXPECT_TRUE(mediaEngineAtResume == rebooted);
  // Asleep it did no work; it goes on from its image's count.
  const u32 steps = mediaEngine().workSteps();
  scheduler().runFor(50'000);
  EXPECT_EQ(mediaEngine().workSteps(), steps + 10);
}

// A Media Engine never started writes nothing: what lies in partition 11 stays.
TEST_F(SuspendCopies, AMediaEngineNeverStartedLeavesTheTopOfTheUpperMemoryAlone) {
  fillWithNoise(MediaEngine::kSaveArea, MediaEngine::kMemorySize, 9);
  const std::vector<u8> before = bytesAt(MediaEngine::kSaveArea, MediaEngine::kMemorySize);
  ASSERT_EQ(scePowerRequestSuspend(), 0);
  scheduler().runFor(3'000'000);
  ASSERT_FALSE(power().suspending());
  EXPECT_TRUE(bytesAt(MediaEngine::kSaveArea, MediaEngine::kMemorySize) == before);
  EXPECT_EQ(videoMemoryCopies().saved, 1u);
  EXPECT_EQ(videoMemoryCopies().restored, 1u);
}

// Another holder of the volatile-memory lock holds the suspend up in its
// phase-1 loop, with the game playing on; every round sends 0x401 again (the
// engine's alarm moves with it); once the lock is let go the suspend goes on
// within one round.
TEST_F(SuspendCopies, VolatileLockHeldHoldsThePhaseOneLoopRoundByRound) {
  struct Case {
    VolatileHolder holder;
    const char* named;
  };
  const Case cases[] = {{VolatileHolder::Game, "the game"}, {VolatileHolder::Module, "a module"}};
  u32 ticks = 0;
  spawn("game", 20, [&] {
    for (;;) {
      sceKernelDelayThread(1000);
      ++ticks;
    }
    return 0;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    transcript().clear();
    void* address = nullptr;
    s32 size = 0;
    if (c.holder == VolatileHolder::Game) {
      partitions().lockVolatileForGame();
    } else {
      ASSERT_EQ(sceKernelVolatileMemTryLock(0, &address, &size), 0);
    }
    const usize logFrom = power().events().size();
    const u64 asked = scheduler().now();
    ASSERT_EQ(scePowerRequestSuspend(), 0);
    const u32 ticksBefore = ticks;
    scheduler().runFor(100'000);
    EXPECT_TRUE(power().suspending());
    EXPECT_FALSE(power().asleep());
    EXPECT_GE(ticks, ticksBefore + 85) << "the game plays on";
    EXPECT_EQ(transcript().size(), 10u) << "0x401 on every round";
    EXPECT_EQ(scePowerRequestSuspend(), 0) << "it joins the suspend under way";
    const auto& events = power().events();
    const auto held = std::find_if(events.begin() + static_cast<std::ptrdiff_t>(logFrom), events.end(),
                                   [](const PowerEvent& e) { return e.kind == PowerEventKind::kHeldUp; });
    ASSERT_NE(held, events.end());
    EXPECT_EQ(describe(*held),
              std::to_string(asked + kSuspendStartDelayUs) + " us held up by the volatile memory's lock");

    const u64 released = scheduler().now();
    if (c.holder == VolatileHolder::Game) {
      partitions().unlockVolatileForGame();
    } else {
      ASSERT_EQ(sceKernelVolatileMemUnlock(0), 0);
    }
    scheduler().runFor(3'000'000);
    EXPECT_FALSE(power().suspending()) << power().eventLog();
    ASSERT_EQ(transcript().size(), 11u);
    const u64 lastRound = std::stoull(transcript().back());
    EXPECT_GE(lastRound, released);
    EXPECT_LE(lastRound, released + kPhase1RoundUs);
    EXPECT_EQ(partitions().volatileHolder(), VolatileHolder::None);
    // Woken by the alarm of the last round, not of the first.
    EXPECT_EQ(power().lastWake(), lastRound + 2'000'000);
  }
  EXPECT_EQ(power().suspendCount(), 2u);
}

}  // namespace
}  // namespace model::testing
