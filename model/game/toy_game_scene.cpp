#include "model/game/toy_game_scene.h"

#include <cstring>

namespace model {
namespace {

constexpr u32 kGroundTop = 212;
constexpr u32 kStripeWidth = 32;
// The digits: 3 x 5 cells, one row a nibble's top three bits, drawn at 4
// screen pixels a cell.
constexpr u8 kDigitRows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr u32 kDigitCount = 8;
constexpr u32 kCell = 4;
constexpr u32 kDigitPitch = 4 * kCell;
constexpr u32 kCounterX = 336;
constexpr u32 kCounterY = 228;

u32 lerp(u32 a, u32 b, u32 t, u32 range) { return (a * (range - t) + b * t) / range; }

u32 mix(u32 c0, u32 c1, u32 t, u32 range) {
  return lerp(c0 & 0xff, c1 & 0xff, t, range) | (lerp((c0 >> 8) & 0xff, (c1 >> 8) & 0xff, t, range) << 8) |
         (lerp((c0 >> 16) & 0xff, (c1 >> 16) & 0xff, t, range) << 16);
}

// Sky colours that drift with the frame: a slow triangle wave between a day
// and a dusk palette.
u32 skyColor(u32 frame, u32 y) {
  const u32 phase = frame % 512;
  const u32 t = phase < 256 ? phase : 511 - phase;
  const u32 top = mix(0x00c08040, 0x00602080, t, 255);     // blue to purple (0xBBGGRR)
  const u32 bottom = mix(0x00f0d0a0, 0x004080f0, t, 255);  // pale to orange
  return mix(top, bottom, y, kGroundTop);
}

class Canvas {
 public:
  Canvas(u8* pixels, u32 bufferWidth, s32 format)
      : pixels_(pixels), bufferWidth_(bufferWidth), format_(format), bytes_(format == 3 ? 4 : 2) {}
  void put(u32 x, u32 y, u32 pixel) {
    if (x < kToySceneWidth && y < kToySceneHeight) {
      std::memcpy(pixels_ + (y * bufferWidth_ + x) * bytes_, &pixel, bytes_);
    }
  }
  void fill(u32 x0, u32 y0, u32 w, u32 h, u32 rgb) {
    const u32 pixel = toyPixel(rgb, format_);
    for (u32 y = y0; y < y0 + h; ++y) {
      for (u32 x = x0; x < x0 + w; ++x) put(x, y, pixel);
    }
  }
  s32 format() const { return format_; }

 private:
  u8* pixels_;
  u32 bufferWidth_;
  s32 format_;
  u32 bytes_;
};

void drawBackground(Canvas& c, u32 frame) {
  for (u32 y = 0; y < kGroundTop; ++y) {
    const u32 pixel = toyPixel(skyColor(frame, y), c.format());
    for (u32 x = 0; x < kToySceneWidth; ++x) c.put(x, y, pixel);
  }
  // The ground scrolls two pixels a frame.
  const u32 light = toyPixel(0x00308040, c.format());
  const u32 dark = toyPixel(0x00205028, c.format());
  for (u32 y = kGroundTop; y < kToySceneHeight; ++y) {
    for (u32 x = 0; x < kToySceneWidth; ++x) c.put(x, y, ((x + frame * 2) / kStripeWidth) % 2 == 0 ? light : dark);
  }
}

void drawBall(Canvas& c, u32 left, u32 top) {
  const u32 pixel = toyPixel(0x00f0f0f0, c.format());
  const s32 r = kToyBallDiameter / 2;
  for (s32 dy = -r; dy < r; ++dy) {
    for (s32 dx = -r; dx < r; ++dx) {
      if ((2 * dx + 1) * (2 * dx + 1) + (2 * dy + 1) * (2 * dy + 1) <= 4 * r * r) {
        c.put(static_cast<u32>(static_cast<s32>(left) + r + dx), static_cast<u32>(static_cast<s32>(top) + r + dy),
              pixel);
      }
    }
  }
}

void drawCounter(Canvas& c, u32 frame) {
  c.fill(kCounterX - 6, kCounterY - 6, kDigitCount * kDigitPitch + 8, 5 * kCell + 12, 0x00181818);
  u32 value = frame;
  for (u32 i = 0; i < kDigitCount; ++i) {
    const u32 digit = value % 10;
    value /= 10;
    const u32 x0 = kCounterX + (kDigitCount - 1 - i) * kDigitPitch;
    for (u32 row = 0; row < 5; ++row) {
      for (u32 col = 0; col < 3; ++col) {
        if ((kDigitRows[digit][row] >> (2 - col)) & 1) {
          c.fill(x0 + col * kCell, kCounterY + row * kCell, kCell, kCell, 0x0000f0f0);
        }
      }
    }
  }
}

void bounce(u32& position, s32& velocity, u32 limit) {
  s32 next = static_cast<s32>(position) + velocity;
  if (next <= 0) {
    next = 0;
    velocity = -velocity;
  } else if (next >= static_cast<s32>(limit)) {
    next = static_cast<s32>(limit);
    velocity = -velocity;
  }
  position = static_cast<u32>(next);
}

}  // namespace

ToySceneState toySceneStart() {
  ToySceneState s{};
  s.squareX = 100;
  s.squareY = 60;
  s.squareVelocityX = 3;
  s.squareVelocityY = 2;
  s.ballX = 300;
  s.ballY = 40;
  s.ballVelocityX = -5;
  s.ballVelocityY = 4;
  return s;
}

void advanceToyScene(ToySceneState& s) {
  s.frame += 1;
  bounce(s.squareX, s.squareVelocityX, kToySceneWidth - kToySquareSide);
  bounce(s.squareY, s.squareVelocityY, kGroundTop - kToySquareSide);
  bounce(s.ballX, s.ballVelocityX, kToySceneWidth - kToyBallDiameter);
  bounce(s.ballY, s.ballVelocityY, kGroundTop - kToyBallDiameter);
}

u32 toyPixel(u32 rgb, s32 format) {
  const u32 r = rgb & 0xff, g = (rgb >> 8) & 0xff, b = (rgb >> 16) & 0xff;
  switch (format) {
    case 0: return (r >> 3) | ((g >> 2) << 5) | ((b >> 3) << 11);
    case 1: return (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10) | 0x8000;
    case 2: return (r >> 4) | ((g >> 4) << 4) | ((b >> 4) << 8) | 0xf000;
    default: return (rgb & 0x00ffffff) | 0xff000000;
  }
}

void drawToyScene(const ToySceneState& s, s32 format, u8* pixels, u32 bufferWidth) {
  Canvas c(pixels, bufferWidth, format);
  drawBackground(c, s.frame);
  c.fill(s.squareX, s.squareY, kToySquareSide, kToySquareSide, kToySquareColor);
  drawBall(c, s.ballX, s.ballY);
  drawCounter(c, s.frame);
}

}  // namespace model
