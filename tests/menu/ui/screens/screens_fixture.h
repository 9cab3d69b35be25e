// A booted console with the menu's folders on its memory stick, the default
// settings read as at start-up, a game-like picture in a frame buffer in
// video memory (rows 512 pixels apart) as the DrawTarget, and the menu run on
// a simulated thread ("StatesThread") while the test presses buttons.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "menu/config/menu_settings.h"
#include "menu/core/menu_state.h"
#include "menu/shots/thumbnail.h"
#include "menu/shots/bmp_format.h"
#include "menu/ui/drawing.h"
#include "menu/ui/menu_screens.h"
#include "menu/ui/text.h"
#include "model/config.h"
#include "model/console.h"
#include "tools/scenes/scenes.h"
#include "model/devices/controller.h"
#include "model/io/io.h"
#include "model/kernel/partitions.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/memory_map.h"
#include "platform/records.h"
#include "tests/menu/ui/listed_state_file.h"

namespace screens_test {

using namespace platform;  // the button names

inline constexpr char kPluginDir[] = "ms0:/seplugins/";
inline constexpr char kStateDir[] = "ms0:/PSP/SAVESTATE";
inline constexpr char kGameId[] = "ABCD12345";
inline constexpr s32 kWidth = 480;
inline constexpr s32 kHeight = 272;
inline constexpr s32 kBufferWidth = 512;
inline constexpr s32 kAllFormats[] = {0, 1, 2, 3};
// Where reference text is drawn for comparing: far from the frame.
inline constexpr ConsoleAddress kScratchFrame = platform::kVideoMemory + 0x100000;
// Default colours.
inline constexpr velmora::MenuColor kWhite = 0xFFFFFF;
inline constexpr velmora::MenuColor kRed = 0x0000FF;
inline constexpr velmora::MenuColor kInfoGrey = 0xC8C8C8;
inline constexpr velmora::MenuColor kBlack = 0x000000;
// A press lasts this long, with as long a pause before it: several frames
// each, so the menu sees every press once and every release.
inline constexpr u64 kPressUs = 60'000;

// What runMenu handed back; the presets name no slot.
struct MenuResult {
  s8 slot = -1;
  s32 global = -7;
  s32 load = -7;
  bool returned = false;
};

class ScreensTest : public ::testing::Test {
 protected:
  explicit ScreensTest(model::ConsoleConfig config = {}) : console(std::move(config)) {
    velmora::CoreState& core = velmora::menuState().core;
    std::strcpy(core.pluginDir, kPluginDir);
    std::strcpy(core.stateDir, kStateDir);
    std::strcpy(core.gameId, kGameId);
    core.launchType = 0x120;
    std::strcpy(core.launchFile, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
    std::filesystem::create_directories(host("seplugins"));
    std::filesystem::create_directories(host("PSP/SAVESTATE"));
    loadSettings();
    useFormat(3);
  }

  // ---- Files --------------------------------------------------------------
  std::filesystem::path host(const std::string& inStick) {
    return console.io().memoryStickRoot() / inStick;
  }
  std::filesystem::path stateFile(const std::string& name) { return host("PSP/SAVESTATE/" + name); }
  void writeHostFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
  }
  std::string readHostFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return "<missing>";
    std::string content(static_cast<usize>(size), '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(content.data(), static_cast<std::streamsize>(size));
    return content;
  }
  // Reads the settings file as the start entry does; `text` replaces the
  // default file first when given.
  void loadSettings(const std::string* text = nullptr) {
    if (text != nullptr) writeHostFile(host("seplugins/velmora_glint_mod.ini"), *text);
    velmora::loadMenuSettings("ms0:/seplugins/velmora_glint_mod.ini");
  }
  void loadSettings(const std::string& text) { loadSettings(&text); }
  std::filesystem::path orderFile() { return host("seplugins/velmora_glint_order.bin"); }

  // A state file and, when `shotColor` is not 0, a screenshot painted
  // all over in that 0xBBGGRR colour.
  void putSlot(const std::string& set, char letter, const std::string& content = menu_test::listedStateFile(4096),
               u32 shotColor = 0) {
    const std::string base = set + "_" + letter;
    writeHostFile(stateFile(base + ".bin"), content);
    if (shotColor != 0) writeHostFile(stateFile(base + ".bmp"), screenshot(shotColor));
  }
  static std::string screenshot(u32 color) {
    namespace bmp = velmora::bmp;
    std::string file = scenes::blankScreenshot();
    for (u32 i = bmp::kHeaderBytes; i < bmp::kShotFileBytes; i += 3) {
      file[i] = static_cast<char>(color >> 16);     // blue
      file[i + 1] = static_cast<char>(color >> 8);  // green
      file[i + 2] = static_cast<char>(color);       // red
    }
    return file;
  }

  // ---- The frame buffer ---------------------------------------------------
  void useFormat(s32 format) {
    velmora::menuState().ui.drawTarget = {kWidth, kHeight, kBufferWidth, format, platform::kVideoMemory};
    fillPattern();
  }
  s32 format() const { return velmora::menuState().ui.drawTarget.pixelFormat; }
  u32 bytes() const { return velmora::bytesPerPixel(format()); }
  u32 pixelAt(ConsoleAddress top, s32 x, s32 y) const {
    const ConsoleAddress at = top + static_cast<u32>(y * kBufferWidth + x) * bytes();
    return bytes() == 4 ? *platform::toPointer<u32>(at) : *platform::toPointer<u16>(at);
  }
  u32 pixel(s32 x, s32 y) const { return pixelAt(platform::kVideoMemory, x, y); }
  // A game's picture: nearly every pixel differs from its neighbours, every
  // row to the end of the buffer.
  void fillPattern() {
    for (s32 y = 0; y < kHeight; ++y) {
      for (s32 x = 0; x < kBufferWidth; ++x) {
        const u32 value = static_cast<u32>(x * 31 + y * 977 + 0x5A5A1234);
        const ConsoleAddress at = platform::kVideoMemory + static_cast<u32>(y * kBufferWidth + x) * bytes();
        if (bytes() == 4) {
          *platform::toPointer<u32>(at) = value;
        } else {
          *platform::toPointer<u16>(at) = static_cast<u16>(value);
        }
      }
    }
  }
  std::vector<u8> frameBytes() const {
    const u8* top = platform::toPointer<u8>(platform::kVideoMemory);
    return {top, top + static_cast<usize>(kBufferWidth) * kHeight * bytes()};
  }
  // Whether the screen shows `text` (upper-cased as the menu draws it) at
  // (x, y) in `glyph` on the black background: compared cell by cell with the
  // same text drawn on black elsewhere.
  bool showsText(s32 x, s32 y, velmora::MenuColor glyph, const std::string& text) {
    velmora::DrawTarget& target = velmora::menuState().ui.drawTarget;
    const velmora::DrawTarget shown = target;
    target.topAddr = kScratchFrame;
    const s32 w = velmora::kTextAdvance * static_cast<s32>(text.size() - 1) + 7;
    velmora::drawBox(x, y, w, 7, kBlack, kBlack);
    velmora::printAt(x, y, glyph, kBlack, "%s", text.c_str());
    target = shown;
    for (s32 row = y; row < y + 7; ++row) {
      for (s32 col = x; col < x + w; ++col) {
        if (pixel(col, row) != pixelAt(kScratchFrame, col, row)) return false;
      }
    }
    return true;
  }

  // ---- Running the menu ---------------------------------------------------
  void startMenu() {
    result = MenuResult{};
    const SceUID thread = console.scheduler().createThread("StatesThread", 16, 0, [this] {
      velmora::runMenu(&result.slot, &result.global, &result.load);
      result.returned = true;
      return 0;
    });
    console.scheduler().startThread(thread);
    console.runFor(0);
    scriptAt = console.now();
  }
  // Presses the buttons together after a pause, for kPressUs (or longer).
  void press(u32 buttons, u64 holdUs = kPressUs) {
    if (scriptAt < console.now()) scriptAt = console.now();
    scriptAt += kPressUs;
    console.controller().press(buttons, scriptAt, holdUs);
    scriptAt += holdUs;
  }
  void press(std::initializer_list<u32> steps) {
    for (u32 buttons : steps) press(buttons);
  }
  // Runs the presses so far and a little beyond, and until a thumbnail the
  // slot screen loads a few rows a frame is in and drawn; the menu is then
  // waiting.
  void play() {
    console.runFor(scriptAt + kPressUs - console.now());
    console.runUntil([] { return !velmora::thumbnailLoadUnderWay(); }, 2'000'000);
    console.runFor(kPressUs);
  }
  // Runs until the menu has returned (or the console went to standby).
  bool playToEnd() {
    return console.runUntil([this] { return result.returned || console.power().inStandby(); },
                            scriptAt + 1'000'000 - console.now());
  }
  void clearScript() {
    console.controller().clearPresses();
    scriptAt = console.now();
  }

  model::Console console;
  MenuResult result;
  u64 scriptAt = 0;
};

}  // namespace screens_test
