// The demo's console: the model with the toy game and our plug-ins installed
// on its memory stick as a player would install them, plus what the demo
// needs to tell the story: memory moments, pictures and checks.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/console.h"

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

  // Memory at the last snapshot, and whether the last restore matched it.
  bool snapshotTaken() const { return snapshots_ > 0; }
  u32 snapshotFrame() const { return snapshotFrame_; }
  u32 restores() const { return restores_; }
  bool lastRestoreMatched() const { return lastRestoreMatched_; }
  u32 restoredFrame() const { return restoredFrame_; }

  std::vector<u8> readFile(const std::string& consolePath);
  void picture(const std::string& name, const std::string& caption);
  void say(const std::string& line);

 private:
  void onHookedCall();
  std::filesystem::path pictures_;
  std::unique_ptr<model::Console> console_;
  std::vector<u8> savedMain_;
  std::vector<u8> savedUpper_;
  u32 snapshots_ = 0;
  u32 snapshotFrame_ = 0;
  u32 restores_ = 0;
  bool lastRestoreMatched_ = false;
  u32 restoredFrame_ = 0;
};

}  // namespace demo
