// The picture a record of the game in machine code stands for, worked out one
// pixel at a time from the scene's rules: what covers the pixel last wins
// (background, the counter's box and digits, the square, the ball), as the
// game's drawing lays them over one another.
#include <cstring>

#include "console/game/game_scene.h"
#include "model/game/machine_game.h"

namespace model {
namespace {

using namespace square_and_ball;

u32 digitAt(u32 value, u32 placeFromLeft) {
  for (u32 i = placeFromLeft + 1; i < kDigitCount; ++i) value /= 10;
  return value % 10;
}

u32 colorAt(const GameRecord& r, u32 x, u32 y) {
  if (x >= r.ballX && x < r.ballX + kBallDiameter && y >= r.ballY && y < r.ballY + kBallDiameter &&
      ballCovers(x - r.ballX, y - r.ballY)) {
    return kBallColor;
  }
  if (x >= r.squareX && x < r.squareX + kSquareSide && y >= r.squareY && y < r.squareY + kSquareSide) {
    return kSquareColor;
  }
  if (!inCounterBox(x, y)) return backgroundColor(x, y);
  if (x >= kCounterX && y >= kCounterY && y < kCounterY + 5 * kCell) {
    const u32 place = (x - kCounterX) / kDigitPitch;
    const u32 within = (x - kCounterX) % kDigitPitch;
    if (place < kDigitCount && within < 3 * kCell &&
        digitCellLit(digitAt(r.frame, place), within / kCell, (y - kCounterY) / kCell)) {
      return kDigitColor;
    }
  }
  return kCounterBoxColor;
}

}  // namespace

std::vector<u8> machineGamePicture(const GameRecord& record) {
  const s32 format = static_cast<s32>(record.pixelFormat & 3);
  const u32 bytes = bytesPerPixel(format);
  // The lines' last 32 pixels, which the screen never shows, stay 0.
  std::vector<u8> picture(kBufferWidth * kScreenHeight * bytes, 0);
  for (u32 y = 0; y < kScreenHeight; ++y) {
    for (u32 x = 0; x < kScreenWidth; ++x) {
      const u32 pixel = pixelOf(colorAt(record, x, y), format);
      std::memcpy(picture.data() + (y * kBufferWidth + x) * bytes, &pixel, bytes);
    }
  }
  return picture;
}

}  // namespace model
