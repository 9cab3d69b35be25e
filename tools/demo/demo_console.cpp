#include "demo_console.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/host/engine_module.h"
#include "menu/core/host/menu_module.h"
#include "model/kernel/console_modules.h"
#include "model/devices/controller.h"
#include "model/devices/display.h"
#include "model/fail.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/prx_loader.h"
#include "model/game/machine_game.h"
#include "tools/framebuffer_png/framebuffer_png.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

constexpr char kMenuFile[] = "velmora_glint_mod.prx";
constexpr const char* kShippedFiles[] = {"velmora_glint_mod.prx", "ambervale_umdid.prx", "ambervale.prx",
                                         "velmora_glint_mod.ini"};
constexpr const char* kModuleFiles[] = {"velmora_glint_mod.prx", "ambervale_umdid.prx", "ambervale.prx"};
constexpr u32 kBufferWidth = 512;

model::ConsoleConfig demoConfig(const fs::path& stick) {
  model::ConsoleConfig config;
  const std::string id = "ULUS-10041|0000000000000001|0001|G";  // UMD_DATA.BIN as a disc holds it
  config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(id.begin(), id.end());
  config.gamePixelFormat = 3;
  // The game in machine code, which the console loads and starts as it starts
  // a game; its threads run on the emulated CPU.
  config.gameModule = model::readMachineGameFile(MACHINE_GAME_PRX);
  if (config.gameModule.empty()) model::fail(std::string("the game ") + MACHINE_GAME_PRX + " is missing (make host)");
  config.memoryStick = stick;
  // A card of typical speed: the files take their time to write and read.
  config.card = model::CardKind::kTypical;
  return config;
}

std::vector<u8> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// dist/ holds the files side by side; the host build's recipe keeps each
// module in a folder of its name.
fs::path shippedFile(const fs::path& modules, const std::string& name) {
  const fs::path flat = modules / name;
  if (fs::exists(flat)) return flat;
  const fs::path nested = modules / fs::path(name).stem() / name;
  if (fs::exists(nested)) return nested;
  model::fail("the shipped file " + name + " is not in " + modules.string() + " (run make console)");
}

}  // namespace

DemoConsole::DemoConsole(const DemoOptions& options) : pictures_(options.output), stick_(options.output / "ms0") {
  // Every run starts from a fresh memory stick and pictures of its own.
  fs::create_directories(pictures_);
  for (const fs::directory_entry& entry : fs::directory_iterator(pictures_)) {
    if (entry.path().extension() == ".png") fs::remove(entry.path());
  }
  fs::remove_all(stick_);
  fs::create_directories(stick_ / "PSP" / "GAME");
  fs::create_directories(stick_ / "seplugins");
  console_ = std::make_unique<model::Console>(demoConfig(stick_));
  if (options.modules) {
    installShippedFiles(*options.modules);
  } else {
    installHostModules();
  }
  model::powerFunctionObserver() = [this] { onHookedCall(); };
  console_->modules().startPlugin(std::string("ms0:/seplugins/") + kMenuFile);
}

DemoConsole::~DemoConsole() { model::powerFunctionObserver() = nullptr; }

// As a player installs them: the four files in the plug-in folder; the
// firmware loads the menu from there and the menu loads the engine.
void DemoConsole::installShippedFiles(const fs::path& modules) {
  const fs::path plugins = stick_ / "seplugins";
  for (const char* name : kShippedFiles) {
    fs::copy_file(shippedFile(modules, name), plugins / name, fs::copy_options::overwrite_existing);
  }
  model::Console* console = console_.get();
  for (const char* name : kModuleFiles) {
    const fs::path file = plugins / name;
    console_->modules().registerModuleFile(name, [console, file] { return model::placePrx(*console, readBytes(file)); });
  }
}

// The host builds stand behind files of the same names.
void DemoConsole::installHostModules() {
  const fs::path plugins = stick_ / "seplugins";
  std::ofstream(plugins / "ambervale_umdid.prx") << "the host build of the engine";
  std::ofstream(plugins / kMenuFile) << "the host build of the menu";
  ambervale::host::registerEngineFile("ambervale_umdid.prx");
  velmora::host::registerMenuFile();
}

void DemoConsole::expectSave(char slot) {
  expect_ = Expect::kSave;
  expectedSlot_ = slot;
}

void DemoConsole::expectLoad(char slot) {
  expect_ = Expect::kLoad;
  expectedSlot_ = slot;
}

// The hooked function goes on after the snapshot routine has taken the image
// (a save), or in the restored system after the restore (a load).
void DemoConsole::onHookedCall() {
  ++suspends_;
  const Expect expect = expect_;
  expect_ = Expect::kNothing;
  if (expect == Expect::kSave) {
    Moment& m = saved_[expectedSlot_];
    m.memory.capture(*console_);
    m.frame = console_->game().frameCounter();
    m.picture = console_->game().pictureOfItsState();
  } else if (expect == Expect::kLoad) {
    restoreDifference_ = saved_[expectedSlot_].memory.firstDifference(*console_);
    restored_.frame = console_->game().frameCounter();
    restored_.picture = console_->game().pictureOfItsState();
  }
}

void DemoConsole::hold(u32 buttons, u64 microseconds) {
  // The press lasts exactly as long as the run that follows, so the hold is over when this
  // returns.
  console_->controller().press(buttons, console_->now(), microseconds);
  console_->runFor(microseconds);
}

bool DemoConsole::runUntilShown(const std::function<bool()>& seen, u64 maxMicroseconds) {
  const u64 end = console_->now() + maxMicroseconds;
  while (console_->now() < end) {
    console_->runFor(model::Display::nextVblankAfter(console_->now()) - console_->now());
    if (seen()) return true;
  }
  return false;
}

u32 DemoConsole::shownPixel(u32 x, u32 y) {
  const model::FrameBuffer frame = console_->display().frameBuffer();
  const u32 bytes = model::bytesPerPixel(frame.pixelFormat);
  const ConsoleAddress at = frame.topAddress + (y * static_cast<u32>(frame.bufferWidth) + x) * bytes;
  return bytes == 4 ? console_->memory().read32(at) : console_->memory().read16(at);
}

std::vector<u8> DemoConsole::readFile(const std::string& consolePath) {
  const auto host = console_->io().hostPathOf(consolePath);
  return host ? readBytes(*host) : std::vector<u8>();
}

void DemoConsole::picture(const std::string& name, const std::string& caption) {
  const model::FrameBuffer frame = console_->display().frameBuffer();
  std::string error;
  const fs::path file = pictures_ / (name + ".png");
  if (framebuffer_png::writeFrameBufferPng(file, frame.topAddress, static_cast<u32>(frame.bufferWidth),
                                           frame.pixelFormat, error)) {
    say("  picture: " + file.string() + " (" + caption + ")");
  } else {
    say("  picture not written: " + error);
  }
}

void DemoConsole::picture(const std::string& name, const std::string& caption, const std::vector<u8>& pixels) {
  const s32 format = console_->game().pixelFormat();
  const std::vector<u8> rgb = framebuffer_png::frameToRgb(pixels.data(), kBufferWidth, format);
  std::string error;
  const fs::path file = pictures_ / (name + ".png");
  if (framebuffer_png::writeRgbPng(file, rgb, framebuffer_png::kScreenWidth, framebuffer_png::kScreenHeight, error)) {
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
