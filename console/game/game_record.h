// The game's record of itself: one block of the user partition named
// "game_state", which each of its threads writes once a round from the values
// it keeps in its registers and on its stack. The console model reads it to
// see the game (model/game/machine_game.h); the layout is the game's own.
#pragma once
#include "platform/types.h"

namespace square_and_ball {

inline constexpr u32 kRecordMagic = 0x4D47414D;  // "MAGM": the record is set up
inline constexpr char kRecordBlockName[] = "game_state";

struct GameRecord {
  u32 magic;
  u32 pixelFormat;
  // The game loop's, each frame.
  u32 frame;
  u32 shown;  // the frame buffer on screen, 0 or 1
  u32 squareX, squareY;
  s32 squareVelocityX, squareVelocityY;
  u32 ballX, ballY;
  s32 ballVelocityX, ballVelocityY;
  u32 buttons;  // the controller's buttons as the frame read them
  // The worker's, each round it is fed.
  u32 worldSeed;
  u32 worldRounds;
  u32 worldSum;  // of every word it stirred in
  // The vertical-blank thread's and the sound thread's counts.
  u32 vblanks;
  u32 soundTicks;
  // Where the game's other blocks are.
  ConsoleAddress world;
  u32 worldBytes;
  ConsoleAddress background;
};

}  // namespace square_and_ball
