// A console model with the engine loaded as the custom firmware loads a
// plug-in, and the toy game running.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/config.h"
#include "model/console.h"

namespace engine_test {

inline constexpr char kPluginDir[] = "ms0:/seplugins";
inline constexpr char kStateDir[] = "ms0:/seplugins/SAVESTATE";
inline constexpr char kGameId[] = "ABCD12345";

model::ConsoleConfig defaultConfig();

class EngineScenario : public ::testing::Test {
 protected:
  // Boots the console, loads and starts the engine with the state folder as its
  // argument, starts the game and runs until the engine has set itself up.
  void boot(const model::ConsoleConfig& config = defaultConfig(), bool startGameFirst = false);
  void TearDown() override;

  model::Console& console() { return *console_; }
  // Holds the buttons for `microseconds`, running meanwhile.
  void hold(u32 buttons, u64 microseconds = 100'000);
  // Runs until the engine's state file write or read has settled.
  void settle(u64 microseconds = 3'500'000);

  std::filesystem::path hostPath(const std::string& consolePath);
  std::string statePath(char slot, bool global = false) const;
  std::vector<u8> readHostFile(const std::string& consolePath);
  bool fileExists(const std::string& consolePath);


  std::unique_ptr<model::Console> console_;
  // What the engine is started with.
  std::string startArgument_ = kStateDir;
  // Files in the state folder before the engine starts (name, content).
  std::vector<std::pair<std::string, std::string>> stateFolderFiles_;
};

}  // namespace engine_test
