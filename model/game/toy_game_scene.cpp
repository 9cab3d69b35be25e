/*
 * Moves the toy game's scene and paints it in software into a plain pixel buffer. toySceneStart()
 * gives the starting values, advanceToyScene() changes them once a frame, and drawToyScene()
 * paints from them without changing them. All painting goes through a Canvas, which clips to the
 * screen and writes pixels already converted to the buffer's format. The picture depends only on
 * the scene and the format, so equal states give equal pictures.
 */
#include "model/game/toy_game_scene.h"

#include <cstring>

#include "console/game/game_scene.h"

// The scene's rules are those of the game in machine code
// (console/game/game_scene.h): how the square and the ball move, the colours'
// pixels, the ball's shape and the counter's digits. The toy's sky drifts and
// its ground scrolls.
namespace model {
namespace {

using square_and_ball::bounce;
using square_and_ball::kCell;
using square_and_ball::kCounterX;
using square_and_ball::kCounterY;
using square_and_ball::kDigitCount;
using square_and_ball::kDigitPitch;
using square_and_ball::kGroundTop;
using square_and_ball::kStripeWidth;
using square_and_ball::mix;

// Sky colours that drift with the frame: a slow triangle wave between a day
// and a dusk palette.
u32 skyColor(u32 frame, u32 y) {
  const u32 phase = frame % 512;
  // Rises 0 to 255 and falls back over 512 frames: frame 100 gives 100, frame 300 gives 511 - 300
  // = 211. Frames 511 and 512 both give 0, so the cycle closes without a jump.
  const u32 t = phase < 256 ? phase : 511 - phase;
  const u32 top = mix(square_and_ball::kSkyTop, 0x00602080, t, 255);        // blue to purple (0xBBGGRR)
  const u32 bottom = mix(square_and_ball::kSkyBottom, 0x004080f0, t, 255);  // pale to orange
  return mix(top, bottom, y, kGroundTop);
}

class Canvas {
 public:
  // The canvas borrows the buffer, which must hold bufferWidth * kToySceneHeight pixels of the
  // format's size.
  Canvas(u8* pixels, u32 bufferWidth, s32 format)
      : pixels_(pixels), bufferWidth_(bufferWidth), format_(format), bytes_(format == 3 ? 4 : 2) {}
  void put(u32 x, u32 y, u32 pixel) {
    // Coordinates are unsigned, so one that wrapped below 0 is large and is dropped here too.
    if (x < kToySceneWidth && y < kToySceneHeight) {
      // On a little-endian host the first two bytes of the word are its low half, which holds a
      // 16-bit pixel.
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
  const u32 light = toyPixel(square_and_ball::kGroundLight, c.format());
  const u32 dark = toyPixel(square_and_ball::kGroundDark, c.format());
  for (u32 y = kGroundTop; y < kToySceneHeight; ++y) {
    // Adding to x shifts the stripes left as the frame count grows.
    for (u32 x = 0; x < kToySceneWidth; ++x) c.put(x, y, ((x + frame * 2) / kStripeWidth) % 2 == 0 ? light : dark);
  }
}

void drawBall(Canvas& c, u32 left, u32 top) {
  const u32 pixel = toyPixel(square_and_ball::kBallColor, c.format());
  for (u32 y = 0; y < kToyBallDiameter; ++y) {
    for (u32 x = 0; x < kToyBallDiameter; ++x) {
      // Pixels outside the disc are skipped, so what was drawn before shows at the corners.
      if (square_and_ball::ballCovers(x, y)) c.put(left + x, top + y, pixel);
    }
  }
}

void drawCounter(Canvas& c, u32 frame) {
  c.fill(square_and_ball::kCounterBoxX, square_and_ball::kCounterBoxY, square_and_ball::kCounterBoxWidth,
         square_and_ball::kCounterBoxHeight, square_and_ball::kCounterBoxColor);
  u32 value = frame;
  for (u32 i = 0; i < kDigitCount; ++i) {
    const u32 digit = value % 10;
    value /= 10;
    // Digits come out lowest first, so i = 0 lands in the rightmost place. For frame 42 that is 2,
    // then 4 to its left, then zeros; digits beyond kDigitCount are dropped.
    const u32 x0 = kCounterX + (kDigitCount - 1 - i) * kDigitPitch;
    for (u32 row = 0; row < 5; ++row) {
      for (u32 col = 0; col < 3; ++col) {
        if (square_and_ball::digitCellLit(digit, col, row)) {
          c.fill(x0 + col * kCell, kCounterY + row * kCell, kCell, kCell, square_and_ball::kDigitColor);
        }
      }
    }
  }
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

// The count goes up before anything is drawn, so the first picture shows frame 1. Positions are
// top-left corners, so each limit is the edge less the shape's size: 480 - 40 = 440 for the
// square's x.
void advanceToyScene(ToySceneState& s) {
  s.frame += 1;
  bounce(s.squareX, s.squareVelocityX, kToySceneWidth - kToySquareSide);
  bounce(s.squareY, s.squareVelocityY, kGroundTop - kToySquareSide);
  bounce(s.ballX, s.ballVelocityX, kToySceneWidth - kToyBallDiameter);
  bounce(s.ballY, s.ballVelocityY, kGroundTop - kToyBallDiameter);
}

u32 toyPixel(u32 rgb, s32 format) { return square_and_ball::pixelOf(rgb, format); }

void drawToyScene(const ToySceneState& s, s32 format, u8* pixels, u32 bufferWidth) {
  Canvas c(pixels, bufferWidth, format);
  // Order decides what covers what: the background overwrites the whole screen, and the counter
  // comes last so that the moving shapes never hide it. machineGamePicture() lays the shapes over
  // the counter instead.
  drawBackground(c, s.frame);
  c.fill(s.squareX, s.squareY, kToySquareSide, kToySquareSide, kToySquareColor);
  drawBall(c, s.ballX, s.ballY);
  drawCounter(c, s.frame);
}

}  // namespace model
