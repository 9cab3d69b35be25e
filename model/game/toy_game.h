// The game room: the games the scenarios play (game.h): the host toy game with
// its scene and its texture, and the console side of the game in machine code
// (machine_game.h). They use only what a user-mode game may use of the kernel
// and the devices.
//
// The toy game: a small user-mode program in host code whose whole state lies
// in its user-partition blocks, as a game's does, so that a restore of memory
// brings it back to the saved moment exactly. Each frame it advances its
// counter, stirs a megabyte of its "world", and draws a picture made only from
// that state into one of two frame buffers, which it then shows.
#pragma once
#include <vector>

#include "model/game/game.h"
#include "platform/types.h"

namespace model {

class Console;

class ToyGame : public Game {
 public:
  explicit ToyGame(Console& console);
  ~ToyGame() override;

  // The game's threads are host code ("game_main", "game_sound").
  void start() override;
  bool started() const override { return started_; }

  u32 frameCounter() const override;
  ConsoleAddress stateAddress() const { return state_; }
  ConsoleAddress worldAddress() const { return world_; }
  u32 worldBytes() const;
  ConsoleAddress shownFrameBuffer() const override;
  s32 pixelFormat() const override;
  u64 stateDigest() const override;
  u64 shownPictureDigest() const override;
  std::vector<u8> pictureOfItsState() const override;

 private:
  friend struct ToyGameThreads;
  Console& console_;
  bool started_ = false;
  ConsoleAddress state_ = 0;
  ConsoleAddress world_ = 0;
};

}  // namespace model
