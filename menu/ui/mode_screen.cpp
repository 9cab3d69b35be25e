// The mode screen: which of the four modes to open, their order, and the
// ways out of the game (reset, standby).
#include "menu/config/menu_settings.h"
#include "menu/config/mode_order.h"
#include "menu/core/game_freeze.h"
#include "menu/core/menu_state.h"
#include "menu/ui/battery_line.h"
#include "menu/ui/menu_navigation.h"
#include "menu/ui/menu_screens.h"
#include "menu/ui/screen_layout.h"
#include "menu/ui/text.h"
#include "menu/ui/text_boxes.h"
#include "platform/kernel.h"

namespace velmora {
namespace {

constexpr const char* kModeNames[kModeCount] = {
    "LOCAL SAVE MODE",
    "GLOBAL SAVE MODE",
    "LOCAL LOAD MODE",
    "GLOBAL LOAD MODE",
};

// The font's arrow glyphs, for the UP and DOWN buttons.
constexpr char kUpArrow = 1;
constexpr char kDownArrow = 2;
// " %s  " with a GameId of at most 10 characters.
constexpr u32 kGameLineBytes = kGameIdBytes + 4;
constexpr s32 kLastPosition = static_cast<s32>(kModeCount) - 1;

// A save mode's line is highlighted in the save colour, a load mode's in the
// load colour.
MenuColor highlightColor(s32 mode) {
  const MenuSettings& settings = menuState().config.settings;
  return (mode & kModeLoadBit) != 0 ? settings.localGlobalLoadColor : settings.localGlobalSaveColor;
}

// Writes the order file once the order differs from the one the screen
// began with (moving a mode and back again writes nothing).
struct OrderKeeper {
  ModeOrder written;
  void keep() {
    MenuState& state = menuState();
    const ModeOrder now = state.config.modeOrder;
    if (now == written) return;
    saveModeOrder(state.core.pluginDir);
    written = now;
  }
};

s32 positionAbove(s32 c) { return c == 0 ? kLastPosition : c - 1; }
s32 positionBelow(s32 c) { return c == kLastPosition ? 0 : c + 1; }

}  // namespace

const char* modeName(s32 mode) { return kModeNames[static_cast<u32>(mode) & 3u]; }

void drawKeyHelp() {
  const MenuSettings& settings = menuState().config.settings;
  const MenuColor info = settings.foregroundInfoColor;
  const MenuColor back = settings.backgroundColor;
  drawPanel(layout::kModePanel.x, layout::kModePanel.y, layout::kModePanel.w, layout::kModePanel.h);
  // The help names the button that really confirms, whatever set it.
  const bool crossSelects = selectButton() == platform::kButtonCross;
  printAt(layout::kSelectBackHelp.x, layout::kSelectBackHelp.y, info, back, "%c:SELECT %c:BACK",
          crossSelects ? 'X' : 'O', crossSelects ? 'O' : 'X');
  printAt(layout::kDeleteMoveHelp.x, layout::kDeleteMoveHelp.y, info, back, "/\\:DEL []+%c%c:MOVE", kUpArrow,
          kDownArrow);
  // Fixed texts: they name the default combinations whatever the settings hold.
  printAt(layout::kResetHelp.x, layout::kResetHelp.y, info, back, "SELECT+START:RESET");
  printAt(layout::kShutdownHelp.x, layout::kShutdownHelp.y, info, back, "VOLDOWN+VOLUP:SHUTDOWN");
}

void drawModeScreen(s32 highlighted) {
  const MenuState& state = menuState();
  const MenuSettings& settings = state.config.settings;
  for (u32 i = 0; i < kModeCount; ++i) {
    const s32 mode = static_cast<s32>(modeAtPosition(state.config.modeOrder, i));
    const s32 y = layout::kModeLines.y + layout::kLinePitch * static_cast<s32>(i);
    if (static_cast<s32>(i) == highlighted) {
      printAt(layout::kModeLines.x, y, highlightColor(mode), settings.backgroundColor, ">%s", modeName(mode));
    } else {
      printAt(layout::kModeLines.x, y, settings.foregroundColor, settings.backgroundColor, ":%s", modeName(mode));
    }
  }
  drawBatteryLine(layout::kBatteryLine.x, layout::kBatteryLine.y);
  char gameLine[kGameLineBytes];
  formatTo(gameLine, sizeof gameLine, " %s  ", state.core.gameId);
  showNotice(layout::kGameLine.x, layout::kGameLine.y, gameLine);
}

s32 runModeScreen() {
  MenuState& state = menuState();
  ModeOrder& order = state.config.modeOrder;
  OrderKeeper keeper{order};
  s32 c = static_cast<s32>(positionOfMode(order, static_cast<u32>(state.screens.menuMode)));
  drawKeyHelp();
  drawModeScreen(c);

  ButtonSample input;
  input.next();
  s32 result = -1;
  while (result < 0) {
    const MenuAction action = navigate(kModeScreenRules, input.held, input.pressed);
    switch (action) {
      case MenuAction::kMoveUp:
      case MenuAction::kMoveDown:
      case MenuAction::kCarryUp:
      case MenuAction::kCarryDown: {
        const bool up = action == MenuAction::kMoveUp || action == MenuAction::kCarryUp;
        const s32 t = up ? positionAbove(c) : positionBelow(c);
        if (action == MenuAction::kCarryUp || action == MenuAction::kCarryDown) {
          order = swapModePositions(order, static_cast<u32>(c), static_cast<u32>(t));
          // Names of other lengths now stand on the lines: clear and redraw
          // at once, so no frame shows the panel without its list.
          drawKeyHelp();
          drawModeScreen(t);
        }
        c = t;
        break;
      }
      case MenuAction::kChoose:
        state.screens.menuMode = static_cast<s32>(modeAtPosition(order, static_cast<u32>(c)));
        result = kModeChosen;
        break;
      case MenuAction::kClose:
        result = kLeaveMenu;
        break;
      case MenuAction::kReset:
        // The relaunch does not come back: keep the order first.
        keeper.keep();
        resetGame(state.core.launchType, state.core.launchFile);
        result = kLeaveMenu;
        break;
      case MenuAction::kStandby:
        keeper.keep();
        scePowerRequestStandby();
        result = kLeaveMenu;
        break;
      default:
        break;
    }
    if (result >= 0) break;
    sceDisplayWaitVblankStart();
    drawModeScreen(c);
    sceKernelDelayThread(1);
    input.next();
  }
  keeper.keep();
  waitButtonsReleased();
  return result;
}

}  // namespace velmora
