/*
 * Turns the scene's rules into pixels in a caller's buffer, 32 bits each for format 3 and 16 bits
 * otherwise. Background and moving parts go through a Canvas, whose run() does the clipping and
 * the stores for every shape. Nothing here erases, so the still image must be back in the frame
 * buffer before the moving parts are drawn over it.
 */
#include "console/game/game_draw.h"

namespace square_and_ball {
namespace {

class Canvas {
 public:
  // Both pointers hold the same address; format_ decides which one is stored through.
  Canvas(void* pixels, s32 format, u32 width)
      : wide_(static_cast<u32*>(pixels)), narrow_(static_cast<u16*>(pixels)), format_(format), width_(width) {}

  s32 format() const { return format_; }

  // The lines' last pixels, past the screen's edge: 0, never shown.
  void clearMargin() {
    for (u32 y = 0; y < kScreenHeight; ++y) {
      for (u32 x = kScreenWidth; x < width_; ++x) {
        if (format_ == 3) {
          wide_[y * width_ + x] = 0;
        } else {
          narrow_[y * width_ + x] = 0;
        }
      }
    }
  }

  // A run of one pixel value along a line, cut at the screen's edge.
  void run(u32 x, u32 y, u32 length, u32 pixel) {
    if (y >= kScreenHeight || x >= kScreenWidth) return;
    // The test above keeps x below kScreenWidth, so this subtraction cannot wrap.
    if (length > kScreenWidth - x) length = kScreenWidth - x;
    const u32 at = y * width_ + x;
    if (format_ == 3) {
      for (u32 i = 0; i < length; ++i) wide_[at + i] = pixel;
    } else {
      for (u32 i = 0; i < length; ++i) narrow_[at + i] = static_cast<u16>(pixel);
    }
  }
  void fill(u32 x, u32 y, u32 w, u32 h, u32 rgb) {
    const u32 pixel = pixelOf(rgb, format_);
    for (u32 row = y; row < y + h; ++row) run(x, row, w, pixel);
  }

 private:
  u32* wide_;
  u16* narrow_;
  s32 format_;
  u32 width_;
};

void drawSquare(Canvas& c, u32 x, u32 y) { c.fill(x, y, kSquareSide, kSquareSide, kSquareColor); }

// Each line of the ball is one run: the disc is convex.
void drawBall(Canvas& c, u32 x, u32 y) {
  const u32 pixel = pixelOf(kBallColor, c.format());
  for (u32 row = 0; row < kBallDiameter; ++row) {
    // Row 0: column 8 gives 49 + 529 = 578, over the limit of 576, and column 9 gives 25 + 529 =
    // 554, so first is 9 and the run is 24 - 18 = 6 pixels.
    u32 first = 0;
    while (first < kBallDiameter / 2 && !ballCovers(first, row)) ++first;
    c.run(x + first, y + row, kBallDiameter - 2 * first, pixel);
  }
}

// Digits come out lowest first, so i = 0 lands rightmost, at 336 + 7 * 16 = 448. Leading zeros are
// drawn, and digits beyond the eighth are dropped.
void drawDigits(Canvas& c, u32 value) {
  for (u32 i = 0; i < kDigitCount; ++i) {
    const u32 digit = value % 10;
    value /= 10;
    const u32 x0 = kCounterX + (kDigitCount - 1 - i) * kDigitPitch;
    for (u32 row = 0; row < 5; ++row) {
      for (u32 column = 0; column < 3; ++column) {
        if (digitCellLit(digit, column, row)) {
          c.fill(x0 + column * kCell, kCounterY + row * kCell, kCell, kCell, kDigitColor);
        }
      }
    }
  }
}

}  // namespace

void drawBackground(void* pixels, s32 format) {
  Canvas c(pixels, format, kBufferWidth);
  for (u32 y = 0; y < kGroundTop; ++y) c.run(0, y, kScreenWidth, pixelOf(backgroundColor(0, y), format));
  for (u32 y = kGroundTop; y < kScreenHeight; ++y) {
    for (u32 x = 0; x < kScreenWidth; x += kStripeWidth) {
      c.run(x, y, kStripeWidth, pixelOf(backgroundColor(x, y), format));
    }
  }
  // Drawn after the stripes, which would otherwise cover it.
  c.fill(kCounterBoxX, kCounterBoxY, kCounterBoxWidth, kCounterBoxHeight, kCounterBoxColor);
  c.clearMargin();
}

void drawMovingParts(void* pixels, s32 format, const Scene& scene, u32 frame) {
  Canvas c(pixels, format, kBufferWidth);
  drawSquare(c, scene.squareX, scene.squareY);
  drawBall(c, scene.ballX, scene.ballY);
  drawDigits(c, frame);
}

// Lines are kTextureSide pixels apart, not kBufferWidth.
void drawTexture(void* pixels, s32 format) {
  u32* wide = static_cast<u32*>(pixels);
  u16* narrow = static_cast<u16*>(pixels);
  for (u32 y = 0; y < kTextureSide; ++y) {
    for (u32 x = 0; x < kTextureSide; ++x) {
      const u32 pixel = texturePixel(x, y, format);
      if (format == 3) {
        wide[y * kTextureSide + x] = pixel;
      } else {
        narrow[y * kTextureSide + x] = static_cast<u16>(pixel);
      }
    }
  }
}

}  // namespace square_and_ball
