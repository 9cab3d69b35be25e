// menu-screens DIR: draws each of the menu's screens as the user meets it,
// over a game-like picture, in each of the display's four pixel formats, and
// writes every frame as a PNG under DIR (at screen size, and blown up twice
// for reading the pixels). The slot screens list state files and show
// thumbnails of screenshots that the tool puts on the model's memory stick.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "menu/config/menu_settings.h"
#include "menu/config/mode_order.h"
#include "menu/core/menu_state.h"
#include "menu/shots/bmp_format.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/drawing.h"
#include "menu/ui/menu_screens.h"
#include "menu/ui/screen_state.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_state.h"
#include "model/config.h"
#include "model/console.h"
#include "model/io/io.h"
#include "platform/kernel.h"
#include "platform/memory_map.h"
#include "platform/records.h"
#include "tools/framebuffer_png/framebuffer_png.h"
#include "tools/scenes/scenes.h"

namespace {

using velmora::MenuColor;

constexpr s32 kBufferWidth = 512;
constexpr u32 kZoom = 2;
constexpr char kPluginDir[] = "ms0:/seplugins/";
constexpr char kStateDir[] = "ms0:/PSP/SAVESTATE";
constexpr char kGameId[] = "ULUS10041";
const char* const kFormatNames[] = {"5650", "5551", "4444", "8888"};

using scenes::rgb;

// One screen as the user meets it: the console it needs (its battery), what
// to change in the settings and files, and how to draw it.
struct Screen {
  const char* name;
  std::function<void(model::ConsoleConfig&)> configure;
  std::function<void()> prepare;
  std::function<void()> draw;
};

// A sky, hills and a tiled floor, like a game's frame.
void drawGameBackground() {
  scenes::drawGameBackground(rgb(60, 110, 220));
  velmora::drawBox(60, 120, 30, 30, rgb(250, 250, 250), rgb(20, 20, 20));
}

// A screenshot file of a little scene: a sun of the given colour over a sea.
std::string screenshotFile(MenuColor sun) {
  namespace bmp = velmora::bmp;
  std::string file = scenes::blankScreenshot();
  for (u32 row = 0; row < bmp::kShotHeight; ++row) {
    const u32 y = bmp::kShotHeight - 1 - row;  // rows bottom first
    for (u32 x = 0; x < bmp::kShotWidth; ++x) {
      const s32 dx = static_cast<s32>(x) - 330;
      const s32 dy = static_cast<s32>(y) - 110;
      MenuColor c;
      if (dx * dx + dy * dy < 40 * 40) {
        c = sun;
      } else if (y < 160) {
        c = rgb(240 - y / 2, 120 + y / 2, 80 + y);
      } else {
        c = ((x + y * 3) / 17) % 4 == 0 ? rgb(120, 170, 230) : rgb(20, 40 + (y - 160) / 2, 140);
      }
      if (x < 120 && y > 150 + x / 2) c = rgb(40, 35, 30);
      const u32 at = scenes::screenshotPixelOffset(x, y);
      file[at] = static_cast<char>(c >> 16);
      file[at + 1] = static_cast<char>(c >> 8);
      file[at + 2] = static_cast<char>(c);
    }
  }
  return file;
}

// Written through the console's own calls, so the files carry its clock's time.
void writeConsoleFile(const std::string& path, const std::string& content) {
  const SceUID fd = sceIoOpen(path.c_str(), platform::kIoWriteOnly | platform::kIoCreate | platform::kIoTruncate,
                              0777);
  if (fd < 0) return;
  sceIoWrite(fd, content.data(), static_cast<SceSize>(content.size()));
  sceIoClose(fd);
}

void putSlot(const std::string& set, char letter, u32 stateBytes, const std::string* shot) {
  const std::string base = std::string(kStateDir) + "/" + set + "_" + letter;
  writeConsoleFile(base + ".bin", std::string(stateBytes, 's'));
  if (shot != nullptr) writeConsoleFile(base + ".bmp", *shot);
}

void writeSettings(const std::string& text) {
  writeConsoleFile(std::string(kPluginDir) + velmora::kSettingsFileName, text);
  velmora::loadMenuSettings((std::string(kPluginDir) + velmora::kSettingsFileName).c_str());
}

void drawMode(s32 mode) {
  velmora::MenuState& state = velmora::menuState();
  state.screens.menuMode = mode;
  velmora::drawKeyHelp();
  velmora::drawModeScreen(static_cast<s32>(velmora::positionOfMode(state.config.modeOrder, static_cast<u32>(mode))));
}

void drawSlots(s32 mode, s32 cursor) {
  velmora::MenuState& state = velmora::menuState();
  state.screens.menuMode = mode;
  const s32 global = mode & velmora::kModeGlobalBit;
  state.ui.slots.slotCursor = cursor;
  velmora::listSlots(global);
  velmora::loadCursorThumbnail(global);
  velmora::drawSlotHeader();
  velmora::drawSlotScreen((global != 0 ? 9 : 0) + cursor);
}

// The slot at the cursor with its previous generation's line highlighted,
// the pane showing that generation's picture.
void drawPrevious(s32 mode, s32 cursor) {
  velmora::SlotState& slots = velmora::menuState().ui.slots;
  velmora::releaseImage(slots.previousThumbnail);
  slots.previousThumbnailOf = 0;
  slots.onPrevious = 1;
  drawSlots(mode, cursor);
  const s32 global = mode & velmora::kModeGlobalBit;
  // The first step begins the previous picture's load, the others finish it.
  do {
    velmora::stepSlotThumbnails(global);
  } while (velmora::thumbnailLoadUnderWay());
  velmora::drawSlotScreen(velmora::kPreviousThumbnailIndex);
  slots.onPrevious = 0;
}

std::vector<Screen> screens() {
  return {
      {"mode-screen", [](model::ConsoleConfig&) {}, [] {}, [] { drawMode(velmora::kModeLocalSave); }},
      {"mode-screen-undo-last-load", [](model::ConsoleConfig&) {}, [] {},
       [] {
         // The moment before the last load is kept: its line under the modes, highlighted.
         velmora::ScreenState& screens = velmora::menuState().screens;
         screens.undoLoadListed = 1;
         velmora::drawKeyHelp();
         velmora::drawModeScreen(static_cast<s32>(velmora::kModeCount));
         screens.undoLoadListed = 0;
       }},
      {"mode-screen-low-battery-swapped",
       [](model::ConsoleConfig& c) {
         c.batteryLifeMinutes = 45;
         c.batteryPercent = 80;
       },
       [] {
         writeSettings("SwapButtons = False\r\n");
         velmora::menuState().config.modeOrder = 0x27;
       },
       [] { drawMode(velmora::kModeLocalLoad); }},
      {"mode-screen-charging-sleep-plugin-title",
       [](model::ConsoleConfig& c) {
         c.batteryCharging = 1;
         c.batteryPercent = 100;
       },
       [] { velmora::menuState().core.firmwareWarning = 1; }, [] { drawMode(velmora::kModeGlobalLoad); }},
      {"mode-screen-no-battery", [](model::ConsoleConfig& c) { c.batteryCharging = 2; }, [] {},
       [] { drawMode(velmora::kModeGlobalSave); }},
      {"slot-screen-local-save", [](model::ConsoleConfig&) {}, [] {},
       [] { drawSlots(velmora::kModeLocalSave, 0); }},
      {"slot-screen-previous-generation", [](model::ConsoleConfig&) {}, [] {},
       [] { drawSlots(velmora::kModeLocalSave, 2); }},
      {"slot-screen-previous-generation-highlighted", [](model::ConsoleConfig&) {}, [] {},
       [] { drawPrevious(velmora::kModeLocalLoad, 2); }},
      {"slot-screen-delete-question", [](model::ConsoleConfig&) {}, [] {},
       [] {
         velmora::menuState().ui.slots.deleteAsked = 1;
         drawSlots(velmora::kModeLocalSave, 0);
         velmora::menuState().ui.slots.deleteAsked = 0;
       }},
      {"slot-screen-local-load-blurred", [](model::ConsoleConfig&) {}, [] { writeSettings("BOKASHI = 2\r\n"); },
       [] { drawSlots(velmora::kModeLocalLoad, 2); }},
      {"slot-screen-global-load-empty-slot", [](model::ConsoleConfig&) {}, [] {},
       [] { drawSlots(velmora::kModeGlobalLoad, 4); }},
      {"slot-screen-coloured-settings", [](model::ConsoleConfig&) {},
       [] {
         writeSettings(
             "ForegroundColor = 0x40FFFF\r\nBackgroundColor = 0x402010\r\nForegroundInfoColor = 0xFFC080\r\n"
             "LocalGlobalSaveColor = 0x40FF40\r\nLocalGlobalLoadColor = 0xFF80FF\r\n");
       },
       [] { drawSlots(velmora::kModeGlobalSave, 8); }},
  };
}

// A console with the menu's folders and slot files, the settings read as at
// start-up, and the screen drawn in every format.
bool render(const Screen& screen, const std::filesystem::path& dir) {
  model::ConsoleConfig config;
  config.bootTick = model::tickFromDateTime({2024, 12, 21, 2, 36, 24, 0});
  screen.configure(config);
  model::Console console(config);
  velmora::CoreState& core = velmora::menuState().core;
  std::strcpy(core.pluginDir, kPluginDir);
  std::strcpy(core.stateDir, kStateDir);
  std::strcpy(core.gameId, kGameId);
  sceIoMkdir("ms0:/seplugins", 0777);
  sceIoMkdir("ms0:/PSP", 0777);
  sceIoMkdir(kStateDir, 0777);
  velmora::loadMenuSettings((std::string(kPluginDir) + velmora::kSettingsFileName).c_str());

  const std::string sunset = screenshotFile(rgb(255, 230, 90));
  const std::string redSun = screenshotFile(rgb(250, 40, 30));
  putSlot(kGameId, 'u', 1'500'000, &sunset);
  putSlot(kGameId, 'd', 23'456'789, nullptr);
  putSlot(kGameId, 'l', 9'999'999, &redSun);
  putSlot(kGameId, '3', 8'765'432, &sunset);
  putSlot(kGameId, 's', 512, &sunset);
  putSlot("globalstate", 'u', 4'000'000, &redSun);
  putSlot("globalstate", 's', 17'000'000, &sunset);
  screen.prepare();

  for (s32 format = 0; format < 4; ++format) {
    velmora::menuState().ui.drawTarget = {480, 272, kBufferWidth, format, platform::kVideoMemory};
    // Thumbnails are loaded afresh for each format, as at each opening.
    for (velmora::ImageBuffer& thumbnail : velmora::menuState().ui.slots.thumbnailCache) {
      velmora::releaseImage(thumbnail);
    }
    drawGameBackground();
    screen.draw();
    for (u32 scale : {1u, kZoom}) {
      const std::string name = std::string(screen.name) + "-" + kFormatNames[format] +
                               (scale == 1 ? "" : "-x" + std::to_string(scale)) + ".png";
      std::string error;
      if (!framebuffer_png::writeFrameBufferPng(dir / name, platform::kVideoMemory, kBufferWidth, format, error,
                                                scale)) {
        std::fprintf(stderr, "menu-screens: %s\n", error.c_str());
        return false;
      }
    }
  }
  return true;
}

int run(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "menu-screens: cannot create the folder %s\n", dir.c_str());
    return 1;
  }
  for (const Screen& screen : screens()) {
    if (!render(screen, dir)) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: menu-screens DIR (the folder that receives the PNG files)\n");
    return 2;
  }
  return run(argv[1]);
}
