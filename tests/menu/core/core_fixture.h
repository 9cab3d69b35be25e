// A console model with the menu's file (and the engine's) on the memory stick,
// ready for the custom firmware to load the menu as it loads a plug-in, and
// helpers to run module code inside a simulated thread.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu/core/menu_state.h"
#include "menu/ui/draw_target.h"
#include "model/config.h"
#include "model/console.h"

namespace core_test {

inline constexpr char kMenuFolder[] = "ms0:/seplugins/";
inline constexpr char kMenuPath[] = "ms0:/seplugins/velmora_glint_mod.prx";
inline constexpr char kSettingsPath[] = "ms0:/seplugins/velmora_glint_mod.ini";
inline constexpr char kStateDir[] = "ms0:/PSP/SAVESTATE";
inline constexpr char kGameId[] = "ABCD12345";
// The memory-card interface register reads idle with this bit set.
inline constexpr u32 kCardIdle = 0x2000;

// A disc game whose UMD_DATA.BIN names it ABCD-12345.
model::ConsoleConfig defaultConfig();

// The settings file a scenario starts from: the default one, with lines
// appended that override it (a later line wins).
std::string settingsWith(const std::string& extraLines);

// What the menu's screens are replaced with in these tests: a script of the
// choice to make, and a record of how the menu was called.
struct MenuStandIn {
  bool choose = false;
  s8 slot = 0;
  s32 global = 0;
  s32 load = 0;
  std::function<void()> during;  // run inside the call, before the choice
  // Recorded at every call.
  u32 calls = 0;
  velmora::DrawTarget target{};
  std::vector<u8> frame;       // the target's 272 rows as they were
  bool gameSuspended = false;  // the game's main thread, at the call
  ConsoleAddress shownTop = 0;  // the frame buffer the display showed
};
MenuStandIn& menuStandIn();

class CoreTest : public ::testing::Test {
 protected:
  CoreTest();
  ~CoreTest() override;

  // Boots a console with the menu's and the engine's files in kMenuFolder
  // and the memory card idle.
  void boot(const model::ConsoleConfig& config = defaultConfig());
  model::Console& console() { return *console_; }
  velmora::CoreState& core() { return velmora::menuState().core; }

  // The firmware's plug-in loader starts the menu (its own path as argument);
  // runs until the loader has finished. The start entry's result.
  s32 startMenu(const std::string& path = kMenuPath);
  // Starts the game and runs a little, so that the command thread serves.
  void startGame(u64 microseconds = 100'000);
  void writeFile(const std::string& consolePath, const std::string& bytes);
  void writeSettings(const std::string& text) { writeFile(kSettingsPath, text); }
  bool fileExists(const std::string& consolePath);
  std::vector<u8> readFile(const std::string& consolePath);
  std::filesystem::path hostPath(const std::string& consolePath);

  // Holds the buttons for `microseconds` from now, running meanwhile.
  void hold(u32 buttons, u64 microseconds = 60'000);
  // Runs `body` in a new simulated thread until it returns.
  void inThread(const std::function<void()>& body, s32 priority = 0x30, u64 maxMicroseconds = 2'000'000);
  SceUID threadNamed(const std::string& name);
  bool suspended(SceUID thread);
  u32 word(ConsoleAddress address);
  u16 half(ConsoleAddress address);
  // A state file path of the game's own set (or the global one).
  std::string statePath(char slot, bool global = false) const;
  std::string shotPath(char slot, bool global = false) const;

  std::unique_ptr<model::Console> console_;
};

}  // namespace core_test
