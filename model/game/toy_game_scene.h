// The toy game's picture: a scene that changes every frame, drawn only from
// the game's state in main memory, so that a picture tells one moment from
// the next and a restored moment shows exactly what the saved one showed.
// An orange square and a ball bounce about under a sky whose colours drift,
// the ground scrolls, and the frame counter stands in the corner as digits.
#pragma once
#include "platform/types.h"

namespace model {

inline constexpr u32 kToySceneWidth = 480;
inline constexpr u32 kToySceneHeight = 272;
inline constexpr u32 kToySquareSide = 40;
inline constexpr u32 kToyBallDiameter = 24;
// The square's colour (0xAABBGGRR): red 255, green 192, blue 0.
inline constexpr u32 kToySquareColor = 0x0000c0ff;

// The part of the game's state the scene is made of (plain words, kept in
// main memory with the rest of the game).
struct ToySceneState {
  u32 frame;
  u32 squareX, squareY;
  s32 squareVelocityX, squareVelocityY;
  u32 ballX, ballY;
  s32 ballVelocityX, ballVelocityY;
};

// The scene of the game's first frame.
ToySceneState toySceneStart();
// One frame on: the frame count goes up, the square and the ball move and
// bounce off the edges.
void advanceToyScene(ToySceneState& scene);

// A colour (0xAABBGGRR) as a pixel of the format (0 5650, 1 5551, 2 4444,
// 3 8888), opaque.
u32 toyPixel(u32 rgb, s32 format);

// Draws the scene's 480 x 272 pixels into `pixels`, rows `bufferWidth`
// pixels apart, in the format.
void drawToyScene(const ToySceneState& scene, s32 format, u8* pixels, u32 bufferWidth);

}  // namespace model
