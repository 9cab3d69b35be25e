/*
 * Runs the toy game on the console model and tells snapshots from restores as they happen. The
 * constructor puts the plug-in files on the memory stick and installs an observer on the model's
 * power function. A call seen there either captures memory under the engine's current state path
 * or compares memory with the capture held for that path. The counters it advances are what a
 * caller polls while the console runs.
 */
#include "demo_console.h"

#include <cstdio>
#include <fstream>

#include "engine/engine_state.h"
#include "engine/host/engine_module.h"
#include "menu/core/host/menu_module.h"
#include "model/console_modules.h"
#include "model/controller.h"
#include "model/cpu.h"
#include "model/display.h"
#include "model/io.h"
#include "model/memory.h"
#include "model/memory_moment.h"
#include "model/modules.h"
#include "model/power.h"
#include "model/scheduler.h"
#include "model/toy_game.h"
#include "tools/framebuffer_png/framebuffer_png.h"

namespace demo {
namespace {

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
  std::ofstream(root / "seplugins" / "velmora_glint_mod.prx") << "menu";
  ambervale::host::registerEngineFile("ambervale_umdid.prx");
  velmora::host::registerMenuFile();
  // The observer captures this object's address, so the destructor has to clear it before the
  // members go away.
  model::powerFunctionObserver() = [this] { onHookedCall(); };
}

DemoConsole::~DemoConsole() { model::powerFunctionObserver() = nullptr; }

void DemoConsole::onHookedCall() {
  // The engine's state holds the request's path: at a snapshot the slot being
  // saved, right after a restore the one that was saved into the image.
  const std::string path = ambervale::engineState().statePath;
  // Both conditions are needed for a restore: the marker word in memory, and an earlier capture
  // for this path to compare with. Any other call counts as a snapshot.
  if (console_->memory().read32(kSnapshotMarker) == kRestoredMarker && moments_.count(path) != 0) {
    ++restores_;
    lastRestorePath_ = path;
    restoredFrame_ = console_->game().frameCounter();
    lastRestoreMatched_ = moments_[path].firstDifference(*console_) == 0;
    return;
  }
  ++snapshots_;
  snapshotFrame_ = console_->game().frameCounter();
  moments_[path].capture(*console_);
}

void DemoConsole::hold(u32 buttons, u64 microseconds) {
  // The press lasts exactly as long as the run that follows, so the hold is over when this
  // returns.
  console_->controller().press(buttons, console_->now(), microseconds);
  console_->runFor(microseconds);
}

std::vector<u8> DemoConsole::readFile(const std::string& consolePath) {
  const auto host = console_->io().hostPathOf(consolePath);
  // A path with no host file behind it and a file that cannot be opened both give an empty result,
  // the same as an empty file.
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
  // The model's clock counts microseconds: 2500000 prints as 2.500 s.
  std::snprintf(time, sizeof time, "[%8.3f s] ", static_cast<double>(console_->now()) / 1e6);
  std::printf("%s%s\n", time, line.c_str());
  std::fflush(stdout);
}

}  // namespace demo
