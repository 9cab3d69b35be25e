/*
 * Replays the game's scene from its start and renders each frame in the asked range, returning the
 * first whose pixels equal the BMP's. Frames before the range are stepped through undrawn, since
 * each scene state comes from the one before.
 */
#include "screenshot_check.h"

#include <cstring>

#include "console/game/game_record.h"
#include "console/game/game_scene.h"
#include "model/game/machine_game.h"

namespace demo {
namespace {

constexpr u32 kBmpHeaderBytes = 54;
constexpr u32 kWidth = square_and_ball::kScreenWidth;
constexpr u32 kHeight = square_and_ball::kScreenHeight;
constexpr u32 kBufferWidth = square_and_ball::kBufferWidth;

// The BMP's pixel rows (bottom up, blue green red) of an 8888 picture.
std::vector<u8> asBmpRows(const std::vector<u8>& picture) {
  std::vector<u8> rows(kWidth * kHeight * 3);
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < kWidth; ++x) {
      const u8* p = &picture[(y * kBufferWidth + x) * 4];
      // The top picture row lands last: pixel (0, 0) goes to byte 271 * 480 * 3 = 390240.
      u8* b = &rows[((kHeight - 1 - y) * kWidth + x) * 3];
      b[0] = p[2];
      b[1] = p[1];
      b[2] = p[0];
    }
  }
  return rows;
}

}  // namespace

std::optional<u32> sceneFrameOfScreenshot(const std::vector<u8>& bmp, u32 first, u32 last) {
  // Exactly 54 + 391680 bytes, which keeps the comparison below inside the file; the header's
  // contents are not looked at.
  if (bmp.size() != kBmpHeaderBytes + kWidth * kHeight * 3) return std::nullopt;
  square_and_ball::Scene scene = square_and_ball::sceneStart();
  square_and_ball::GameRecord record{};
  record.pixelFormat = 3;
  for (u32 frame = 0; frame <= last; ++frame) {
    if (frame >= first) {
      record.frame = frame;
      record.squareX = scene.squareX;
      record.squareY = scene.squareY;
      record.ballX = scene.ballX;
      record.ballY = scene.ballY;
      const std::vector<u8> rows = asBmpRows(model::machineGamePicture(record));
      if (std::memcmp(rows.data(), bmp.data() + kBmpHeaderBytes, rows.size()) == 0) return frame;
    }
    // Stepped after the comparison, so frame 0 is the starting scene.
    square_and_ball::advanceScene(scene);
  }
  return std::nullopt;
}

}  // namespace demo
