// The game room: the toy game the scenarios play, its scene and its texture.
// It uses only what a user-mode game may use of the kernel and the devices.
//
// The game that runs while states are taken: a small user-mode program whose
// whole state lies in its user-partition blocks, as a game's does, so that a
// restore of memory brings it back to the saved moment exactly. Each frame it advances its counter, stirs a megabyte of its
// "world", and draws a picture made only from that state into one of two
// frame buffers, which it then shows.
#pragma once
#include <vector>

#include "platform/types.h"

namespace model {

class Console;

class ToyGame {
 public:
  explicit ToyGame(Console& console);
  ~ToyGame();

  // Starts "sceKernelLibrary" (every start-module handler sees it) and then
  // the game's threads, from a loader thread; the next run carries it out.
  void start();
  bool started() const { return started_; }

  // What the game's memory says now; 0 before the game has set itself up.
  u32 frameCounter() const;
  ConsoleAddress stateAddress() const { return state_; }
  ConsoleAddress worldAddress() const { return world_; }
  u32 worldBytes() const;
  // The frame buffer the game showed last, as it set it.
  ConsoleAddress shownFrameBuffer() const;
  s32 pixelFormat() const;
  // A digest of everything the game keeps, to compare moments.
  u64 stateDigest() const;
  // The picture the game draws for its current state, as a digest of the
  // shown frame buffer's 480 x 272 visible pixels.
  u64 shownPictureDigest() const;
  // The picture its state in main memory stands for, drawn afresh: 272 rows
  // of 512 pixels in its pixel format, as its frame buffers hold them.
  std::vector<u8> pictureOfItsState() const;

 private:
  friend struct ToyGameThreads;
  Console& console_;
  bool started_ = false;
  ConsoleAddress state_ = 0;
  ConsoleAddress world_ = 0;
};

}  // namespace model
