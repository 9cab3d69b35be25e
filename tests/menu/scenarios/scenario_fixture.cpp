/*
 * Drives the console model step by step on its own clock and records its memory when the hooked
 * power function runs. A test that compares memory calls watchSuspends first and sets restoring
 * before a load; the observer then fills either the snapshot or the restore members. A snapshot
 * must come before the restore held against it.
 */
#include "scenario_fixture.h"

#include <cstring>
#include <string>

#include "model/kernel/console_modules.h"
#include "model/devices/display.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "model/game/toy_game.h"

namespace scenario_test {

// The observer is kept outside the fixture and its lambda holds this, so a call after the test
// would reach a destroyed object.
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
  // The size is that of 4-byte pixels whatever the format: with 2-byte pixels the picture fills
  // only the first half.
  const u8* bytes = console().memory().bytes(top, 512 * 272 * 4);
  return {bytes, bytes + 512 * 272 * 4};
}

void Scenario::watchSuspends() {
  model::powerFunctionObserver() = [this] {
    if (restoring) {
      restoreDifference = snapshot.firstDifference(console());
      restoredFrame = console().game().frameCounter();
      restoreTaken = true;
    } else {
      snapshot.capture(console());
      snapshotFrame = console().game().frameCounter();
      snapshotTaken = true;
    }
  };
}

u32 differingPixels(const std::vector<u8>& bmp, const std::vector<u8>& frame) {
  // A wrong size gives 0xFFFFFFFF, above any real count, which is at most 480 * 272 = 130560.
  if (bmp.size() != 54u + 480u * 272u * 3u || frame.size() != 512u * 272u * 4u) return 0xFFFFFFFF;
  u32 differing = 0;
  for (u32 y = 0; y < 272; ++y) {
    for (u32 x = 0; x < 480; ++x) {
      const u8* p = &frame[(y * 512 + x) * 4];
      // BMP rows run bottom up, so y = 0 reads row 271; its blue comes first, hence b[0] against
      // p[2].
      const u8* b = &bmp[54 + ((271 - y) * 480 + x) * 3];
      if (b[0] != p[2] || b[1] != p[1] || b[2] != p[0]) ++differing;
    }
  }
  return differing;
}

}  // namespace scenario_test
