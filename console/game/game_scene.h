// The game's scene as numbers and colours: what stands where on its 480 x 272
// screen, how the square and the ball move, and the colour of every pixel of
// the parts that never change. The game draws from it (game_draw.cpp), and the
// console model draws the picture a state of the game stands for from the same
// rules, to compare with what the game showed. Colours are 0xAABBGGRR.
#pragma once
#include "platform/types.h"

namespace square_and_ball {

inline constexpr u32 kScreenWidth = 480;
inline constexpr u32 kScreenHeight = 272;
// A frame buffer line holds 512 pixels; the screen shows the first 480.
inline constexpr u32 kBufferWidth = 512;
// Two frame buffers at the start of video memory, room for 32-bit pixels,
// and the texture just above them.
inline constexpr ConsoleAddress kVideoMemory = 0x04000000;
inline constexpr u32 kFrameBufferBytes = kBufferWidth * kScreenHeight * 4;
inline constexpr ConsoleAddress kTextureAddress = kVideoMemory + 2 * kFrameBufferBytes;
inline constexpr u32 kTextureSide = 128;

inline constexpr u32 kGroundTop = 212;
inline constexpr u32 kStripeWidth = 32;
inline constexpr u32 kSquareSide = 40;
inline constexpr u32 kSquareColor = 0x0000c0ff;
inline constexpr u32 kBallDiameter = 24;
inline constexpr u32 kBallColor = 0x00f0f0f0;
inline constexpr u32 kSkyTop = 0x00c08040;
inline constexpr u32 kSkyBottom = 0x00f0d0a0;
inline constexpr u32 kGroundLight = 0x00308040;
inline constexpr u32 kGroundDark = 0x00205028;

// The frame counter: eight digits of 3 x 5 cells, 4 pixels a cell, on a dark
// box in the ground.
inline constexpr u32 kDigitCount = 8;
inline constexpr u32 kCell = 4;
inline constexpr u32 kDigitPitch = 4 * kCell;
inline constexpr u32 kCounterX = 336;
inline constexpr u32 kCounterY = 228;
inline constexpr u32 kCounterBoxX = kCounterX - 6;
inline constexpr u32 kCounterBoxY = kCounterY - 6;
inline constexpr u32 kCounterBoxWidth = kDigitCount * kDigitPitch + 8;
inline constexpr u32 kCounterBoxHeight = 5 * kCell + 12;
inline constexpr u32 kCounterBoxColor = 0x00181818;
inline constexpr u32 kDigitColor = 0x0000f0f0;
// One row of a digit a nibble: its top three bits, left to right.
inline constexpr u8 kDigitRows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

struct Scene {
  u32 squareX, squareY;
  s32 squareVelocityX, squareVelocityY;
  u32 ballX, ballY;
  s32 ballVelocityX, ballVelocityY;
};

inline Scene sceneStart() { return Scene{100, 60, 3, 2, 300, 40, -5, 4}; }

inline void bounce(u32& position, s32& velocity, u32 limit) {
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

// One frame on: the square and the ball move and bounce off the sky's edges.
inline void advanceScene(Scene& s) {
  bounce(s.squareX, s.squareVelocityX, kScreenWidth - kSquareSide);
  bounce(s.squareY, s.squareVelocityY, kGroundTop - kSquareSide);
  bounce(s.ballX, s.ballVelocityX, kScreenWidth - kBallDiameter);
  bounce(s.ballY, s.ballVelocityY, kGroundTop - kBallDiameter);
}

inline u32 lerp(u32 a, u32 b, u32 t, u32 range) { return (a * (range - t) + b * t) / range; }

inline u32 mix(u32 c0, u32 c1, u32 t, u32 range) {
  return lerp(c0 & 0xff, c1 & 0xff, t, range) | (lerp((c0 >> 8) & 0xff, (c1 >> 8) & 0xff, t, range) << 8) |
         (lerp((c0 >> 16) & 0xff, (c1 >> 16) & 0xff, t, range) << 16);
}

// The still part of the picture: the sky's rows fade from top to bottom, the
// ground is striped.
inline u32 backgroundColor(u32 x, u32 y) {
  if (y < kGroundTop) return mix(kSkyTop, kSkyBottom, y, kGroundTop);
  return (x / kStripeWidth) % 2 == 0 ? kGroundLight : kGroundDark;
}

inline bool inCounterBox(u32 x, u32 y) {
  return x >= kCounterBoxX && x < kCounterBoxX + kCounterBoxWidth && y >= kCounterBoxY &&
         y < kCounterBoxY + kCounterBoxHeight;
}

// Whether the ball, its top left corner at (0, 0), covers pixel (x, y) of its
// square.
inline bool ballCovers(u32 x, u32 y) {
  const s32 r = kBallDiameter / 2;
  const s32 dx = static_cast<s32>(x) - r;
  const s32 dy = static_cast<s32>(y) - r;
  return (2 * dx + 1) * (2 * dx + 1) + (2 * dy + 1) * (2 * dy + 1) <= 4 * r * r;
}

// Whether cell (column, row) of a digit is lit.
inline bool digitCellLit(u32 digit, u32 column, u32 row) { return ((kDigitRows[digit][row] >> (2 - column)) & 1) != 0; }

// A colour as a pixel of the format (0 5650, 1 5551, 2 4444, 3 8888), opaque.
inline u32 pixelOf(u32 rgb, s32 format) {
  const u32 r = rgb & 0xff, g = (rgb >> 8) & 0xff, b = (rgb >> 16) & 0xff;
  switch (format) {
    case 0: return (r >> 3) | ((g >> 2) << 5) | ((b >> 3) << 11);
    case 1: return (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10) | 0x8000;
    case 2: return (r >> 4) | ((g >> 4) << 4) | ((b >> 4) << 8) | 0xf000;
    default: return (rgb & 0x00ffffff) | 0xff000000;
  }
}

inline u32 bytesPerPixel(s32 format) { return format == 3 ? 4 : 2; }

// The texture: a checker board of two colours with a diagonal ramp, as a
// pixel of the format.
inline u32 texturePixel(u32 x, u32 y, s32 format) {
  const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
  const u32 ramp = (x + y) & 0xff;
  switch (format) {
    case 0: return dark ? (ramp >> 3) : 0xf800 | (ramp >> 2) << 5;
    case 1: return 0x8000 | (dark ? (ramp >> 3) : 0x7c00 | (ramp >> 3) << 5);
    case 2: return 0xf000 | (dark ? (ramp >> 4) : 0x0f00 | (ramp >> 4) << 4);
    default: return 0xff000000 | (dark ? ramp : 0x00ff0000 | ramp << 8);
  }
}

}  // namespace square_and_ball
