/*
 * Builds a fresh console model for a scenario, starts the engine plug-in and the game on it, and
 * gives tests ways to press buttons, pass time and look at files. boot() creates the console that
 * the other helpers use, so it comes first; TearDown() destroys it. Time moves only when a helper
 * runs the console. File checks take console paths and go through hostPath() to the host's disk.
 */
#include "engine_fixture.h"

#include <fstream>

#include "engine/host/engine_module.h"
#include "model/devices/controller.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "platform/kernel.h"

namespace engine_test {

model::ConsoleConfig defaultConfig() {
  model::ConsoleConfig config;
  const std::string id = "ABCD-12345";
  config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(id.begin(), id.end());
  config.discFiles["UMD_DATA.BIN"].push_back('|');
  return config;
}

void EngineScenario::boot(const model::ConsoleConfig& config, bool startGameFirst) {
  console_ = std::make_unique<model::Console>(config);
  const auto root = console_->io().memoryStickRoot();
  std::filesystem::create_directories(root / "seplugins" / "SAVESTATE");
  // Written only here, so a test fills stateFolderFiles_ before it calls boot().
  for (const auto& [name, content] : stateFolderFiles_) {
    std::ofstream(root / "seplugins" / "SAVESTATE" / name, std::ios::binary) << content;
  }
  for (const char* name : {"ambervale.prx", "ambervale_umdid.prx"}) {
    std::ofstream(root / "seplugins" / name) << "stand-in";
    ambervale::host::registerEngineFile(name);
  }
  // The game gets 50 ms alone before the plug-in starts; in the other order it starts right after
  // the plug-in.
  if (startGameFirst) {
    console_->startGame();
    console_->runFor(50'000);
  }
  console_->modules().startPlugin(std::string(kPluginDir) + "/ambervale_umdid.prx", startArgument_);
  if (!startGameFirst) console_->startGame();
  console_->runFor(200'000);
}

void EngineScenario::TearDown() { console_.reset(); }

void EngineScenario::hold(u32 buttons, u64 microseconds) {
  console_->controller().press(buttons, console_->now(), microseconds);
  console_->runFor(microseconds);
}

void EngineScenario::settle(u64 microseconds) { console_->runFor(microseconds); }

std::filesystem::path EngineScenario::hostPath(const std::string& consolePath) {
  auto path = console_->io().hostPathOf(consolePath);
  // An unmapped path becomes an empty one, which fileExists() reports as absent.
  return path ? *path : std::filesystem::path();
}

// Slot 'u' gives ms0:/seplugins/SAVESTATE/ABCD12345_u.bin, or globalstate_u.bin in the same folder
// when global.
std::string EngineScenario::statePath(char slot, bool global) const {
  return std::string(kStateDir) + "/" + (global ? "globalstate" : kGameId) + "_" + slot + ".bin";
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<u8> EngineScenario::readHostFile(const std::string& consolePath) {
  std::ifstream in(hostPath(consolePath), std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

bool EngineScenario::fileExists(const std::string& consolePath) {
  const auto path = hostPath(consolePath);
  return !path.empty() && std::filesystem::exists(path);
}

}  // namespace engine_test
