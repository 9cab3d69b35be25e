#include "screenshot_check.h"

#include <cstring>

#include "model/game/toy_game_scene.h"

namespace demo {
namespace {

constexpr u32 kBmpHeaderBytes = 54;
constexpr u32 kWidth = model::kToySceneWidth;
constexpr u32 kHeight = model::kToySceneHeight;
constexpr u32 kBufferWidth = 512;

// The BMP's pixel rows (bottom up, blue green red) of an 8888 picture.
std::vector<u8> asBmpRows(const std::vector<u8>& picture) {
  std::vector<u8> rows(kWidth * kHeight * 3);
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < kWidth; ++x) {
      const u8* p = &picture[(y * kBufferWidth + x) * 4];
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
  if (bmp.size() != kBmpHeaderBytes + kWidth * kHeight * 3) return std::nullopt;
  model::ToySceneState scene = model::toySceneStart();
  std::vector<u8> picture(kBufferWidth * kHeight * 4);
  for (u32 frame = 0; frame <= last; ++frame) {
    if (frame >= first) {
      model::drawToyScene(scene, 3, picture.data(), kBufferWidth);
      const std::vector<u8> rows = asBmpRows(picture);
      if (std::memcmp(rows.data(), bmp.data() + kBmpHeaderBytes, rows.size()) == 0) return frame;
    }
    model::advanceToyScene(scene);
  }
  return std::nullopt;
}

}  // namespace demo
