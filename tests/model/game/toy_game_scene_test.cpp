// The toy game's scene: a picture that changes every frame and is drawn only
// from the game's state in main memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/config.h"
#include "model/console.h"
#include "model/devices/display.h"
#include "model/memory/memory.h"
#include "model/game/toy_game.h"
#include "model/game/toy_game_scene.h"

namespace {

constexpr u32 kBufferWidth = 512;

std::vector<u8> pictureOf(const model::ToySceneState& scene, s32 format) {
  std::vector<u8> picture(kBufferWidth * model::kToySceneHeight * 4);
  model::drawToyScene(scene, format, picture.data(), kBufferWidth);
  return picture;
}

u32 pixelAt(const std::vector<u8>& picture, u32 x, u32 y) {
  u32 value = 0;
  std::memcpy(&value, &picture[(y * kBufferWidth + x) * 4], 4);
  return value;
}

// Where two 8888 pictures differ: inside the rectangle or outside it.
struct Differences {
  u32 inside = 0;
  u32 outside = 0;
};
Differences differences(const std::vector<u8>& a, const std::vector<u8>& b, u32 x0, u32 y0, u32 x1, u32 y1) {
  Differences d;
  for (u32 y = 0; y < model::kToySceneHeight; ++y) {
    for (u32 x = 0; x < model::kToySceneWidth; ++x) {
      if (pixelAt(a, x, y) == pixelAt(b, x, y)) continue;
      (x >= x0 && x < x1 && y >= y0 && y < y1 ? d.inside : d.outside) += 1;
    }
  }
  return d;
}

TEST(ToyGameScene, EveryFrameShowsItsCounterTheMovingSquareAndTheBallAndTheSkyDrifts) {
  model::ToySceneState scene = model::toySceneStart();
  for (u32 i = 0; i < 122; ++i) model::advanceToyScene(scene);
  const model::ToySceneState before = scene;
  model::advanceToyScene(scene);
  const std::vector<u8> a = pictureOf(before, 3);
  const std::vector<u8> b = pictureOf(scene, 3);
  // The counter (122 to 123) changes in its corner, and things move elsewhere.
  const Differences d = differences(a, b, 330, 222, 480, 254);
  EXPECT_GT(d.inside, 0u);
  EXPECT_GT(d.outside, 0u);
  EXPECT_NE(scene.squareX, before.squareX);
  EXPECT_NE(scene.ballX, before.ballX);
  EXPECT_EQ(pixelAt(b, scene.squareX + 5, scene.squareY + 5), model::toyPixel(model::kToySquareColor, 3));
  // The sky's colour drifts over the frames.
  model::ToySceneState later = scene;
  for (u32 i = 0; i < 100; ++i) model::advanceToyScene(later);
  EXPECT_NE(pixelAt(pictureOf(later, 3), 2, 2), pixelAt(b, 2, 2));
  // One state, one picture.
  EXPECT_EQ(pictureOf(scene, 3), b);
}

// What the game shows is exactly the picture its state in memory stands for,
// in every pixel format.
TEST(ToyGameScene, TheShownFrameIsThePictureOfTheGamesState) {
  for (s32 format : {0, 1, 2, 3}) {
    model::ConsoleConfig config;
    config.gamePixelFormat = format;
    model::Console console(config);
    console.startGame();
    console.runFor(200'000);
    const std::vector<u8> picture = console.game().pictureOfItsState();
    const ConsoleAddress shown = console.display().frameBuffer().topAddress;
    ASSERT_EQ(shown, console.game().shownFrameBuffer());
    const u8* bytes = console.memory().bytes(shown, static_cast<u32>(picture.size()));
    EXPECT_EQ(std::memcmp(bytes, picture.data(), picture.size()), 0) << format;
  }
}

}  // namespace
