// The game in machine code on the console model: "SquareAndBall", the
// user-mode PRX of console/game, built by the cross toolchain. start() does
// what the console does when a game starts: "sceKernelLibrary" first (every
// start-module handler sees it), then the game's module is loaded into the
// user partition, its imports linked to the user-mode libraries, and its
// module_start run with the pixel format as its argument, from a loader
// thread. Everything else is the game's own code on the emulated CPU: its
// threads (threadNames()), its semaphores, its frame buffers and its record
// (console/game/game_record.h), which is all this class reads.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "console/game/game_record.h"
#include "model/game/game.h"
#include "platform/types.h"

namespace model {

class Console;

class MachineGame : public Game {
 public:
  explicit MachineGame(Console& console);
  ~MachineGame() override;

  void start() override;
  bool started() const override { return started_; }

  // The game loop's count of frames shown.
  u32 frameCounter() const override;
  ConsoleAddress shownFrameBuffer() const override;
  s32 pixelFormat() const override;
  // The record and the world.
  u64 stateDigest() const override;
  u64 shownPictureDigest() const override;
  // From the record's scene and frame count, pixel by pixel, by the scene's
  // rules (console/game/game_scene.h) rather than by the game's drawing code.
  std::vector<u8> pictureOfItsState() const override;

  // The game's record as its memory holds it now; nothing before its
  // module_start has run. Its frame count is 0 until the first frame.
  std::optional<square_and_ball::GameRecord> record() const;
  ConsoleAddress recordAddress() const { return record_; }
  // The game's module id once it is loaded, else 0.
  SceUID module() const { return module_; }

  // The game's threads: the game loop, the worker it feeds, the thread on the
  // vertical blank, the sound; and its semaphores: the vertical blank's, the
  // worker's work and its done. The loader thread is the console's.
  static const std::vector<std::string>& threadNames();
  static const std::vector<std::string>& semaphoreNames();
  static constexpr const char* kModuleName = "SquareAndBall";
  static constexpr const char* kLoaderThread = "game_loader";

 private:
  int load();

  Console& console_;
  bool started_ = false;
  SceUID module_ = 0;
  ConsoleAddress record_ = 0;
};

// The game's PRX file read from the host (the build's, at MACHINE_GAME_PRX
// for a target that uses it), for ConsoleConfig::gameModule; empty when
// there is none.
std::vector<u8> readMachineGameFile(const std::string& hostPath);

// The picture a record of the game stands for (see pictureOfItsState).
std::vector<u8> machineGamePicture(const square_and_ball::GameRecord& record);

}  // namespace model
