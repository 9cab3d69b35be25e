#include "demo_console.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/host/engine_module.h"
#include "model/console_modules.h"
#include "model/controller.h"
#include "model/cpu.h"
#include "model/display.h"
#include "model/io.h"
#include "model/memory.h"
#include "model/modules.h"
#include "model/power.h"
#include "model/scheduler.h"
#include "model/toy_game.h"
#include "tools/framebuffer_png/framebuffer_png.h"

namespace demo {
namespace {

constexpr u32 kMainMemory = 0x88000000;
constexpr u32 kMainBytes = 0x02000000;
constexpr u32 kUpperTop = 0x8bc00000;
constexpr u32 kUpperBytes = 0x00400000;
constexpr u32 kSnapshotMarker = 0x8a000008;
constexpr u32 kRestoredMarker = 0xffffffff;

model::ConsoleConfig demoConfig() {
  model::ConsoleConfig config;
  const std::string id = "ULUS-10041";  // the disc's identifier, as UMD_DATA.BIN starts
  config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(id.begin(), id.end());
  config.gamePixelFormat = 3;
  return config;
}

}  // namespace

DemoConsole::DemoConsole(const std::filesystem::path& pictures) : pictures_(pictures) {
  std::filesystem::create_directories(pictures_);
  console_ = std::make_unique<model::Console>(demoConfig());
  const auto root = console_->io().memoryStickRoot();
  std::filesystem::create_directories(root / "seplugins" / "SAVESTATE");
  std::ofstream(root / "seplugins" / "ambervale_umdid.prx") << "engine";
  ambervale::host::registerEngineFile("ambervale_umdid.prx");
  model::powerFunctionObserver() = [this] { onHookedCall(); };
}

DemoConsole::~DemoConsole() { model::powerFunctionObserver() = nullptr; }

void DemoConsole::onHookedCall() {
  model::Memory& memory = console_->memory();
  if (memory.read32(kSnapshotMarker) == kRestoredMarker && snapshots_ > 0 &&
      restores_ < snapshots_ + 100) {
    // Right after a restore: memory must be the snapshot's, but for the
    // hooked call's own stack frame.
    ++restores_;
    restoredFrame_ = console_->game().frameCounter();
    const u8* main = memory.bytes(kMainMemory, kMainBytes);
    const u8* upper = memory.bytes(kUpperTop, kUpperBytes);
    u32 differences = 0;
    for (u32 i = 0; i < kMainBytes; ++i) {
      if (main[i] != savedMain_[i] && memory.describe(kMainMemory + i).rfind("an emulated stack", 0) != 0) {
        ++differences;
      }
    }
    differences += static_cast<u32>(std::memcmp(upper, savedUpper_.data(), kUpperBytes) != 0);
    lastRestoreMatched_ = differences == 0;
    memory.write32(kSnapshotMarker, kRestoredMarker);
    return;
  }
  ++snapshots_;
  snapshotFrame_ = console_->game().frameCounter();
  savedMain_.assign(memory.bytes(kMainMemory, kMainBytes), memory.bytes(kMainMemory, kMainBytes) + kMainBytes);
  savedUpper_.assign(memory.bytes(kUpperTop, kUpperBytes), memory.bytes(kUpperTop, kUpperBytes) + kUpperBytes);
}

void DemoConsole::hold(u32 buttons, u64 microseconds) {
  console_->controller().press(buttons, console_->now(), microseconds);
  console_->runFor(microseconds);
}

std::vector<u8> DemoConsole::readFile(const std::string& consolePath) {
  const auto host = console_->io().hostPathOf(consolePath);
  if (!host) return {};
  std::ifstream in(*host, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

void DemoConsole::picture(const std::string& name, const std::string& caption) {
  const auto frame = console_->display().frameBuffer();
  std::string error;
  const auto file = pictures_ / (name + ".png");
  if (framebuffer_png::writeFrameBufferPng(file, frame.topAddress, frame.bufferWidth, frame.pixelFormat, error)) {
    say("  picture: " + file.string() + " (" + caption + ")");
  } else {
    say("  picture not written: " + error);
  }
}

void DemoConsole::say(const std::string& line) {
  char time[32];
  std::snprintf(time, sizeof time, "[%8.3f s] ", static_cast<double>(console_->now()) / 1e6);
  std::printf("%s%s\n", time, line.c_str());
  std::fflush(stdout);
}

}  // namespace demo
