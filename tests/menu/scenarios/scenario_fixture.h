// The menu and the engine running beside the toy game, driven by the
// controller; the moments of a snapshot and of a restore as the power
// service's hooked function sees them.
#pragma once
#include <vector>

#include "core_fixture.h"
#include "model/memory/memory_moment.h"

namespace scenario_test {

inline constexpr u64 kFrameUs = 16'683;

class Scenario : public core_test::CoreTest {
 protected:
  // Boots, lets the firmware start the menu (which loads the engine), starts
  // the game and runs until everything has set itself up.
  void bootAndPlay(const std::string& settings = "");
  ~Scenario() override;

  // Presses the buttons for `frames` frames, then lets go for `after` frames.
  void tap(u32 buttons, int frames = 3, int after = 4);
  // Stops or resumes the game's own threads, so that its picture stays put.
  void stopGame();
  void resumeGame();
  std::vector<u8> shownFrame();

  // Memory at the last snapshot, and whether the last restore brought it
  // back byte for byte.
  void watchSuspends();
  bool restoring = false;
  bool snapshotTaken = false;
  bool restoreTaken = false;
  u32 snapshotFrame = 0;
  u32 restoredFrame = 0;
  u32 restoreDifference = 0xFFFFFFFF;
  model::MemoryMoment snapshot;

  // Runs until the engine has written (or read) its state file.
  void settle(u64 microseconds = 3'500'000) { console().runFor(microseconds); }
};

// The BMP's pixels against an 8888 frame whose rows are 512 pixels apart.
u32 differingPixels(const std::vector<u8>& bmp, const std::vector<u8>& frame);

}  // namespace scenario_test
