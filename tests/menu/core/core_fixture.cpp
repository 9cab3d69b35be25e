/*
 * Builds a fresh simulated console for each test and drives it from outside: it puts files on the
 * memory stick, starts the menu and the game, presses buttons and reads back threads, memory and
 * files. Simulated time passes only while a helper runs the console, so a test boots first, writes
 * its settings next and only then starts the menu, which has to find them. The helpers share one
 * console, and a second boot discards it with its files' paths.
 */
#include "core_fixture.h"

#include <fstream>

#include "engine/host/engine_module.h"
#include "menu/config/menu_settings.h"
#include "menu/core/host/menu_module.h"
#include "model/devices/controller.h"
#include "model/io/io.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "model/kernel/scheduler.h"

namespace core_test {

model::ConsoleConfig defaultConfig() {
  model::ConsoleConfig config;
  // The menu's file names use this id without the hyphen, as in kGameId.
  const std::string id = "ABCD-12345|";
  config.discFiles["UMD_DATA.BIN"] = std::vector<u8>(id.begin(), id.end());
  return config;
}

std::string settingsWith(const std::string& extraLines) {
  // The line break keeps the first extra line from joining the last default one.
  return std::string(velmora::DefaultSettingsText) + "\r\n" + extraLines;
}

MenuStandIn& menuStandIn() {
  static MenuStandIn standIn;
  return standIn;
}

CoreTest::CoreTest() { menuStandIn() = {}; }
CoreTest::~CoreTest() { console_.reset(); }

void CoreTest::boot(const model::ConsoleConfig& config) {
  // Destroys the old console before the new one is built; the assignment alone would have both
  // alive for a moment.
  console_.reset();
  console_ = std::make_unique<model::Console>(config);
  console_->memory().setMemoryCardRegister(kCardIdle);
  const auto root = console_->io().memoryStickRoot();
  std::filesystem::create_directories(root / "seplugins");
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is registered.
  std::ofstream(root / "seplugins" / velmora::host::kMenuFileName) << "stand-in";
  velmora::host::registerMenuFile();
  for (const char* name : {"ambervale.prx", "ambervale_umdid.prx"}) {
    std::ofstream(root / "seplugins" / name) << "stand-in";
    ambervale::host::registerEngineFile(name);
  }
}

s32 CoreTest::startMenu(const std::string& path) {
  console_->modules().startPlugin(path);
  // The loader thread just created: the last of that name.
  SceUID loader = 0;
  for (const model::ThreadSnapshot& t : console_->scheduler().threads()) {
    if (t.name == "SceKernelPluginLoader") loader = t.id;
  }
  const bool done = console_->runUntil(
      [&] {
        // A loader that has already been deleted counts as finished, just like a dormant one.
        const auto t = console_->scheduler().thread(loader);
        return !t || (t->status & platform::kThreadDormant) != 0;
      },
      1'000'000);
  EXPECT_TRUE(done) << console_->scheduler().describeThreads();
  const auto t = console_->scheduler().thread(loader);
  // The result is also 0 when the loader thread no longer exists.
  return t ? t->exitStatus : 0;
}

void CoreTest::startGame(u64 microseconds) {
  console_->startGame();
  console_->runFor(microseconds);
}

std::filesystem::path CoreTest::hostPath(const std::string& consolePath) {
  const std::string prefix = "ms0:/";
  EXPECT_EQ(consolePath.rfind(prefix, 0), 0u) << consolePath;
  // For example, "ms0:/PSP/SAVESTATE" becomes PSP/SAVESTATE under the host folder.
  return console_->io().memoryStickRoot() / consolePath.substr(prefix.size());
}

void CoreTest::writeFile(const std::string& consolePath, const std::string& bytes) {
  const auto path = hostPath(consolePath);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

bool CoreTest::fileExists(const std::string& consolePath) {
  return console_->io().hostPathOf(consolePath).has_value();
}

std::vector<u8> CoreTest::readFile(const std::string& consolePath) {
  const auto path = console_->io().hostPathOf(consolePath);
  // A missing file reads as empty, the same as a file without bytes.
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

void CoreTest::hold(u32 buttons, u64 microseconds) {
  console_->controller().press(buttons, console_->now(), microseconds);
  console_->runFor(microseconds);
}

void CoreTest::inThread(const std::function<void()>& body, s32 priority, u64 maxMicroseconds) {
  bool finished = false;
  const SceUID thread = console_->scheduler().createThread("test_body", priority, 0, [&] {
    body();
    finished = true;
    return 0;
  });
  console_->scheduler().startThread(thread);
  // A timeout fails the test but leaves only this function; the caller goes on.
  ASSERT_TRUE(console_->runUntil([&] { return finished; }, maxMicroseconds))
      << console_->scheduler().describeThreads();
}

SceUID CoreTest::threadNamed(const std::string& name) { return console_->scheduler().findThread(name); }

bool CoreTest::suspended(SceUID thread) {
  const auto t = console_->scheduler().thread(thread);
  // Tests the bit alone, because a suspended thread can be waiting as well. An unknown thread
  // counts as not suspended.
  return t && (t->status & platform::kThreadSuspended) != 0;
}

u32 CoreTest::word(ConsoleAddress address) { return console_->memory().read32(address); }
u16 CoreTest::half(ConsoleAddress address) { return console_->memory().read16(address); }

std::string CoreTest::statePath(char slot, bool global) const {
  return std::string(kStateDir) + "/" + (global ? "globalstate" : kGameId) + "_" + slot + ".bin";
}

std::string CoreTest::shotPath(char slot, bool global) const {
  std::string path = statePath(slot, global);
  // Swaps the last three letters and keeps the dot: "ABCD12345_u.bin" becomes "ABCD12345_u.bmp".
  return path.substr(0, path.size() - 3) + "bmp";
}

}  // namespace core_test
