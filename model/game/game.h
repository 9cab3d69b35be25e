// The game the console runs while states are taken, as tests and the demo see
// it: what its memory says of it and what it shows. Two stand behind it: the
// host toy game (toy_game.h) and the game in machine code, a user-mode PRX
// that the console loads and starts as it starts a game (machine_game.h); the
// console's configuration chooses (ConsoleConfig::gameModule).
#pragma once
#include <vector>

#include "platform/types.h"

namespace model {

class Game {
 public:
  virtual ~Game() = default;

  // Starts "sceKernelLibrary" (every start-module handler sees it) and then
  // the game, from a loader thread; the next run carries it out.
  virtual void start() = 0;
  virtual bool started() const = 0;

  // What the game's memory says now; 0 before the game has set itself up.
  virtual u32 frameCounter() const = 0;
  // The frame buffer the game showed last, as it set it.
  virtual ConsoleAddress shownFrameBuffer() const = 0;
  virtual s32 pixelFormat() const = 0;
  // A digest of everything the game keeps, to compare moments.
  virtual u64 stateDigest() const = 0;
  // A digest of the shown frame buffer's 480 x 272 visible pixels.
  virtual u64 shownPictureDigest() const = 0;
  // The picture its state in main memory stands for, drawn afresh: 272 rows
  // of 512 pixels in its pixel format, as its frame buffers hold them.
  virtual std::vector<u8> pictureOfItsState() const = 0;
};

}  // namespace model
