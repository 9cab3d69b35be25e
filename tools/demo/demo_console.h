// The demo's console: the model with the toy game and our plug-ins installed
// on its memory stick as a player would install them, plus what the demo
// needs to tell the story: memory moments, pictures and checks.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/console.h"
#include "model/memory_moment.h"

namespace demo {

class DemoConsole {
 public:
  explicit DemoConsole(const std::filesystem::path& pictures);
  ~DemoConsole();

  model::Console& console() { return *console_; }
  void hold(u32 buttons, u64 microseconds);
  void run(u64 microseconds) { console_->runFor(microseconds); }
  bool runUntil(const std::function<bool()>& done, u64 maxMicroseconds) {
    return console_->runUntil(done, maxMicroseconds);
  }

  // Memory at each slot's last snapshot (by the engine's state path at that
  // moment), and whether the last restore brought that slot's memory back.
  u32 snapshots() const { return snapshots_; }
  u32 snapshotFrame() const { return snapshotFrame_; }
  u32 restores() const { return restores_; }
  bool lastRestoreMatched() const { return lastRestoreMatched_; }
  u32 restoredFrame() const { return restoredFrame_; }
  const std::string& lastRestorePath() const { return lastRestorePath_; }

  std::vector<u8> readFile(const std::string& consolePath);
  void picture(const std::string& name, const std::string& caption);
  void say(const std::string& line);

 private:
  void onHookedCall();
  std::filesystem::path pictures_;
  std::unique_ptr<model::Console> console_;
  std::map<std::string, model::MemoryMoment> moments_;
  std::string lastRestorePath_;
  u32 snapshots_ = 0;
  u32 snapshotFrame_ = 0;
  u32 restores_ = 0;
  bool lastRestoreMatched_ = false;
  u32 restoredFrame_ = 0;
};

}  // namespace demo
