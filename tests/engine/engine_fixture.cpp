#include "engine_fixture.h"

#include <cstring>
#include <fstream>

#include "engine/host/engine_module.h"
#include "model/controller.h"
#include "model/io.h"
#include "model/memory.h"
#include "model/modules.h"
#include "model/power.h"
#include "model/cpu.h"
#include "model/scheduler.h"
#include "platform/kernel.h"

namespace engine_test {
namespace {
constexpr u32 kEmulatedStackSize = model::Cpu::kEmulatedStackSize;
constexpr u32 kHookedFrameBytes = 0x100;
}  // namespace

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
  for (const char* name : {"ambervale.prx", "ambervale_umdid.prx"}) {
    std::ofstream(root / "seplugins" / name) << "stand-in";
    ambervale::host::registerEngineFile(name);
  }
  if (startGameFirst) {
    console_->startGame();
    console_->runFor(50'000);
  }
  console_->modules().startPlugin(std::string(kPluginDir) + "/ambervale_umdid.prx", kStateDir);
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
  return path ? *path : std::filesystem::path();
}

std::string EngineScenario::statePath(char slot, bool global) const {
  return std::string(kStateDir) + "/" + (global ? "globalstate" : kGameId) + "_" + slot + ".bin";
}

std::vector<u8> EngineScenario::readHostFile(const std::string& consolePath) {
  std::ifstream in(hostPath(consolePath), std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

bool EngineScenario::fileExists(const std::string& consolePath) {
  const auto path = hostPath(consolePath);
  return !path.empty() && std::filesystem::exists(path);
}

EngineScenario::MemoryCopy EngineScenario::copyMemory() {
  MemoryCopy copy;
  copy.main.resize(0x02000000);
  copy.upper.resize(0x00400000);
  std::memcpy(copy.main.data(), console_->memory().bytes(0x88000000, 0x02000000), copy.main.size());
  std::memcpy(copy.upper.data(), console_->memory().bytes(0x8bc00000, 0x00400000), copy.upper.size());
  return copy;
}

// The hooked call's own frame, near the top of the emulated stack it runs on,
// holds what that call itself wrote after the snapshot or the restore.
bool EngineScenario::inHookedCallFrame(u32 address) {
  const std::string what = console_->memory().describe(address);
  const std::string prefix = "an emulated stack +0x";
  if (what.rfind(prefix, 0) != 0) return false;
  const u32 offset = static_cast<u32>(std::stoul(what.substr(prefix.size()), nullptr, 16));
  return offset >= kEmulatedStackSize - kHookedFrameBytes;
}

u32 EngineScenario::firstDifference(const MemoryCopy& expected) {
  const auto stack = console_->scheduler().stackOf(console_->power().serviceThread());
  const u32 skipFrom = stack ? stack->base : 0;
  const u32 skipTo = stack ? stack->base + stack->size : 0;
  const u8* main = console_->memory().bytes(0x88000000, 0x02000000);
  for (u32 i = 0; i < 0x02000000; ++i) {
    const u32 address = 0x88000000 + i;
    if (address >= skipFrom && address < skipTo) continue;
    if (main[i] != expected.main[i] && !inHookedCallFrame(address)) return address;
  }
  const u8* upper = console_->memory().bytes(0x8bc00000, 0x00400000);
  for (u32 i = 0; i < 0x00400000; ++i) {
    if (upper[i] != expected.upper[i]) return 0x8bc00000 + i;
  }
  return 0;
}

}  // namespace engine_test
