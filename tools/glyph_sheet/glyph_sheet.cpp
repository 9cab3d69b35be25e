// glyph-sheet DIR: draws every glyph of the menu's font, a notice, a warning,
// a panel with its title and a thumbnail over a game-like picture, once in
// each of the display's four pixel formats, and writes each frame as a PNG
// under DIR (at screen size, and blown up three times for reading the pixels).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "menu/core/menu_state.h"
#include "menu/ui/drawing.h"
#include "menu/ui/menu_color.h"
#include "menu/ui/text.h"
#include "menu/ui/text_boxes.h"
#include "model/console.h"
#include "model/memory/memory.h"
#include "platform/address.h"
#include "platform/memory_map.h"
#include "tools/framebuffer_png/framebuffer_png.h"
#include "tools/scenes/scenes.h"

namespace {

constexpr s32 kBufferWidth = 512;
constexpr u32 kThumbWidth = 240;
constexpr u32 kThumbHeight = 136;
constexpr u32 kZoom = 3;

const char* const kFormatNames[] = {"5650", "5551", "4444", "8888"};

// The settings' defaults, which the menu has after its start-up load.
void useDefaultColors() {
  velmora::MenuSettings& s = velmora::menuState().config.settings;
  s.foregroundColor = 0xFFFFFF;
  s.backgroundColor = 0x000000;
  s.foregroundInfoColor = 0xC8C8C8;
  s.localGlobalSaveColor = 0xFF;
  s.localGlobalLoadColor = 0xFF;
}

using scenes::rgb;

// A game-like frame with a few coloured blocks: the text over it shows its outline.
void drawGameBackground() {
  scenes::drawGameBackground();
  velmora::drawBox(420, 160, 20, 40, rgb(200, 40, 160), rgb(90, 10, 70));
}

// A 5551 picture as the thumbnail loader would leave one: a sunset over the sea.
velmora::ImageBuffer makeThumbnail(model::Console& console) {
  const u32 bytes = kThumbWidth * kThumbHeight * 2;
  const ConsoleAddress at = console.memory().reserve(bytes, 64, "glyph sheet thumbnail");
  u16* pixels = platform::toPointer<u16>(at);
  for (u32 y = 0; y < kThumbHeight; ++y) {
    for (u32 x = 0; x < kThumbWidth; ++x) {
      const s32 dx = static_cast<s32>(x) - 170;
      const s32 dy = static_cast<s32>(y) - 60;
      velmora::MenuColor c;
      if (dx * dx + dy * dy < 22 * 22) {
        c = rgb(255, 230, 90);
      } else if (y < 80) {
        c = rgb(250 - y, 120 + y, 80 + y * 2);
      } else {
        c = ((x + y * 3) / 9) % 4 == 0 ? rgb(120, 170, 230) : rgb(20, 60 + (y - 80), 140);
      }
      if (x < 60 && y > 70 + x / 2) c = rgb(30, 30, 30);  // a rock in the sea
      pixels[y * kThumbWidth + x] = velmora::colorTo5551(c | 0xFF000000u);
    }
  }
  return {at, bytes, kThumbWidth, kThumbHeight, -1};
}

// The slot screen's left column, then the glyph sheet on the right.
void drawSheet(const velmora::ImageBuffer& thumbnail) {
  using namespace velmora;
  const MenuSettings& s = menuState().config.settings;
  drawGameBackground();

  drawPanel(0, 0, 242, 110);
  printAt(6, 20, s.foregroundInfoColor, s.backgroundColor, "<%s>", "Local Save Mode");
  printAt(6, 31, s.localGlobalSaveColor, s.backgroundColor, ">SLOT%d: %04u/%02u/%02u %02u:%02u:%02u", 1,
          2024u, 5u, 1u, 9u, 41u, 7u);
  printAt(6, 39, s.foregroundColor, s.backgroundColor, ":SLOT%d: NOT FOUND", 2);
  printAt(6, 47, s.foregroundInfoColor, s.backgroundColor, "%c:SELECT %c:BACK", 'X', 'O');
  printAt(6, 55, s.foregroundInfoColor, s.backgroundColor, "/\\:DEL []+%c%c:MOVE", 1, 2);
  printAt(6, 63, s.foregroundInfoColor, s.backgroundColor, "SELECT+START:RESET");
  printAt(6, 71, s.foregroundInfoColor, s.backgroundColor, "VOLDOWN+VOLUP:SHUTDOWN");
  printAt(6, 79, s.foregroundColor, s.backgroundColor, "%3d%% (%02d:%02d)", 80, 2, 5);
  printAt(6, 87, s.foregroundColor, s.backgroundColor, "the quick brown fox, jumps!");
  printAt(6, 95, s.foregroundColor, s.backgroundColor, "$12.50 & 99%% ~{|}");
  drawBox(0, 109, 242, 26, s.backgroundColor, s.foregroundColor);
  printAt(79, 118, s.foregroundColor, s.backgroundColor, "< %5d KB >", 23456);
  drawPanel(0, 134, 242, 138);
  blitImage(1, 135, thumbnail);

  // Every glyph, spaced out, on the menu's colours and then on the game.
  drawBox(248, 0, 232, 96, s.backgroundColor, s.foregroundColor);
  char glyphs[2] = {0, 0};
  s32 slot = 0;
  for (s32 code = 1; code < 128; ++code) {
    if (code > 2 && code < 33) continue;
    glyphs[0] = static_cast<char>(code);
    const s32 row = slot / 22;
    const s32 column = slot % 22;
    drawText(254 + column * 10, 6 + row * 11, s.foregroundColor, s.backgroundColor, glyphs);
    drawText(254 + column * 10, 42 + row * 11, 0x00FFFF, s.backgroundColor, glyphs);
    ++slot;
  }
  drawText(254, 78, s.foregroundInfoColor, s.backgroundColor, "0O8B 1I 2Z 5S 6G D0 QO UV MW");
  printAt(254, 104, s.foregroundColor, 0x202020, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  printAt(254, 114, 0x00FFFF, 0x000000, "0123456789 !\"#$%%&'()*+,-./");
  printAt(254, 124, 0xFFFFFF, 0x800000, ":;<=>?@[\\]^_` %c%c", 1, 2);

  showNotice(250, 140, "SAVING STATE...");
  showWarning(250, 170, "STATE NOT FOUND!");
  showNotice(250, 230, "Wait a moment");
}

int run(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "glyph-sheet: cannot create the folder %s\n", dir.c_str());
    return 1;
  }
  model::Console console;
  useDefaultColors();
  const velmora::ImageBuffer thumbnail = makeThumbnail(console);
  for (s32 format = 0; format < 4; ++format) {
    velmora::menuState().ui.drawTarget = {480, 272, kBufferWidth, format, platform::kVideoMemory};
    drawSheet(thumbnail);
    for (u32 scale : {1u, kZoom}) {
      const std::string name = std::string("glyph-sheet-") + kFormatNames[format] +
                               (scale == 1 ? "" : "-x" + std::to_string(scale)) + ".png";
      std::string error;
      if (!framebuffer_png::writeFrameBufferPng(dir / name, platform::kVideoMemory, kBufferWidth,
                                                format, error, scale)) {
        std::fprintf(stderr, "glyph-sheet: %s\n", error.c_str());
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: glyph-sheet DIR (the folder that receives the PNG files)\n");
    return 2;
  }
  return run(argv[1]);
}
