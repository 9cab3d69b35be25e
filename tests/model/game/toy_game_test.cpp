/*
 * Starts a fresh console model in each test, lets simulated microseconds pass and then looks at
 * the game's frame counter, shown buffer and digests. The game has to be started before the clock
 * is run. Counter and digest stand for the game's state: memory copied back must bring back their
 * old values, and two equal runs must end in equal ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/console.h"
#include "model/devices/display.h"
#include "model/memory/memory.h"
#include "model/game/toy_game.h"
#include "model/game/toy_game_texture.h"

namespace {

TEST(ToyGame, RunsAFramePerVerticalBlankAndShowsIt) {
  model::Console console;
  console.startGame();
  console.runFor(1'000'000);
  // A million microseconds hold about 60 vertical blanks; the bounds leave some slack around that.
  EXPECT_GE(console.game().frameCounter(), 58u);
  EXPECT_LE(console.game().frameCounter(), 61u);
  EXPECT_EQ(console.display().frameBuffer().topAddress, console.game().shownFrameBuffer());
  // Its texture, uploaded once at its start, stays as it was.
  EXPECT_TRUE(model::toyGameTextureIntact(console.memory(), console.game().pixelFormat()));
}

// Everything the game is lies in memory: put the memory back and the game
// goes on from that moment, drawing the same picture.
TEST(ToyGame, PuttingMemoryBackBringsTheGameBack) {
  model::Console console;
  console.startGame();
  console.runFor(500'000);
  std::vector<u8> main(0x02000000), upper(0x00400000);
  std::memcpy(main.data(), console.memory().bytes(0x88000000, 0x02000000), main.size());
  std::memcpy(upper.data(), console.memory().bytes(0x8bc00000, 0x00400000), upper.size());
  const u32 frame = console.game().frameCounter();
  const u64 digest = console.game().stateDigest();
  console.runFor(500'000);
  // Half a second is about 30 frames, so the game has clearly moved on; otherwise the equalities
  // after the copy would prove nothing.
  EXPECT_GT(console.game().frameCounter(), frame + 20);
  EXPECT_NE(console.game().stateDigest(), digest);
  std::memcpy(console.memory().bytes(0x88000000, 0x02000000), main.data(), main.size());
  std::memcpy(console.memory().bytes(0x8bc00000, 0x00400000), upper.data(), upper.size());
  EXPECT_EQ(console.game().frameCounter(), frame);
  EXPECT_EQ(console.game().stateDigest(), digest);
  // Stops at the first change, so frame + 1 can only come from the restored count, not from the
  // later one.
  ASSERT_TRUE(console.runUntil([&] { return console.game().frameCounter() != frame; }, 100'000));
  EXPECT_EQ(console.game().frameCounter(), frame + 1);
}

TEST(ToyGame, SameScenarioSameGame) {
  u64 digests[2];
  for (u64& d : digests) {
    model::ConsoleConfig config;
    config.gamePixelFormat = 0;
    model::Console console(config);
    console.startGame();
    console.runFor(300'000);
    d = console.game().stateDigest() ^ console.game().shownPictureDigest();
  }
  EXPECT_EQ(digests[0], digests[1]);
}

}  // namespace
