#include "scenario_fixture.h"

#include <cstring>
#include <string>

#include "model/console_modules.h"
#include "model/cpu.h"
#include "model/display.h"
#include "model/memory.h"
#include "model/power.h"
#include "model/scheduler.h"
#include "model/toy_game.h"

namespace scenario_test {
namespace {

constexpr u32 kMainBytes = 0x02000000;
constexpr ConsoleAddress kUpperTop = 0x8bc00000;
constexpr u32 kUpperTopBytes = 0x00400000;
// The hooked call's own frame, near the top of the emulated stack it runs on,
// holds what that call itself wrote after the snapshot or the restore.
constexpr u32 kHookedFrameBytes = 0x100;

}  // namespace

Scenario::~Scenario() { model::powerFunctionObserver() = nullptr; }

void Scenario::bootAndPlay(const std::string& settings) {
  boot();
  if (!settings.empty()) writeSettings(core_test::settingsWith(settings));
  ASSERT_EQ(startMenu(), 0);
  startGame(300'000);
  ASSERT_EQ(core().servingRequests, 1) << console().scheduler().describeThreads();
}

void Scenario::tap(u32 buttons, int frames, int after) {
  hold(buttons, static_cast<u64>(frames) * kFrameUs);
  console().runFor(static_cast<u64>(after) * kFrameUs);
}

void Scenario::stopGame() {
  console().scheduler().suspendThread(threadNamed("game_main"));
  console().scheduler().suspendThread(threadNamed("game_sound"));
  console().runFor(2 * kFrameUs);
}

void Scenario::resumeGame() {
  console().scheduler().resumeThread(threadNamed("game_main"));
  console().scheduler().resumeThread(threadNamed("game_sound"));
}

std::vector<u8> Scenario::shownFrame() {
  const ConsoleAddress top = console().display().frameBuffer().topAddress;
  const u8* bytes = console().memory().bytes(top, 512 * 272 * 4);
  return {bytes, bytes + 512 * 272 * 4};
}

void Scenario::watchSuspends() {
  model::powerFunctionObserver() = [this] {
    if (restoring) {
      restoreDifference = firstDifference(snapshot);
      restoredFrame = console().game().frameCounter();
      restoreTaken = true;
    } else {
      snapshot = copyMemory();
      snapshotFrame = console().game().frameCounter();
      snapshotTaken = true;
    }
  };
}

Scenario::MemoryCopy Scenario::copyMemory() {
  MemoryCopy copy;
  copy.main.resize(kMainBytes);
  copy.upper.resize(kUpperTopBytes);
  std::memcpy(copy.main.data(), console().memory().bytes(0x88000000, kMainBytes), kMainBytes);
  std::memcpy(copy.upper.data(), console().memory().bytes(kUpperTop, kUpperTopBytes), kUpperTopBytes);
  return copy;
}

u32 Scenario::firstDifference(const MemoryCopy& expected) {
  // The power service thread's stack and the hooked call's frame are written
  // by the call itself, after the snapshot and after the restore.
  const auto stack = console().scheduler().stackOf(console().power().serviceThread());
  const u32 skipFrom = stack ? stack->base : 0;
  const u32 skipTo = stack ? stack->base + stack->size : 0;
  const std::string emulatedStack = "an emulated stack +0x";
  const u8* main = console().memory().bytes(0x88000000, kMainBytes);
  for (u32 i = 0; i < kMainBytes; ++i) {
    if (main[i] == expected.main[i]) continue;
    const u32 address = 0x88000000 + i;
    if (address >= skipFrom && address < skipTo) continue;
    const std::string what = console().memory().describe(address);
    if (what.rfind(emulatedStack, 0) == 0) {
      const u32 offset = static_cast<u32>(std::stoul(what.substr(emulatedStack.size()), nullptr, 16));
      if (offset >= model::Cpu::kEmulatedStackSize - kHookedFrameBytes) continue;
    }
    return address;
  }
  const u8* upper = console().memory().bytes(kUpperTop, kUpperTopBytes);
  for (u32 i = 0; i < kUpperTopBytes; ++i) {
    if (upper[i] != expected.upper[i]) return kUpperTop + i;
  }
  return 0;
}

u32 differingPixels(const std::vector<u8>& bmp, const std::vector<u8>& frame) {
  if (bmp.size() != 54u + 480u * 272u * 3u || frame.size() != 512u * 272u * 4u) return 0xFFFFFFFF;
  u32 differing = 0;
  for (u32 y = 0; y < 272; ++y) {
    for (u32 x = 0; x < 480; ++x) {
      const u8* p = &frame[(y * 512 + x) * 4];
      const u8* b = &bmp[54 + ((271 - y) * 480 + x) * 3];
      if (b[0] != p[2] || b[1] != p[1] || b[2] != p[0]) ++differing;
    }
  }
  return differing;
}

}  // namespace scenario_test
