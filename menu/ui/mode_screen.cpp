// The mode screen: which of the four modes to open, their order, and the
// ways out of the game (reset, standby).
#include "menu/config/menu_settings.h"
#include "menu/config/mode_order.h"
#include "menu/core/game_freeze.h"
#include "menu/core/menu_state.h"
#include "menu/ui/battery_line.h"
#include "menu/ui/menu_navigation.h"
#include "menu/ui/menu_screens.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/screen_layout.h"
#include "menu/ui/text.h"
#include "menu/ui/text_boxes.h"
#include "platform/kernel.h"
#include "stick/slot_files.h"
#include "stick/slot_generations.h"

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
// The line after the four modes, when the moment before the last load is kept.
constexpr char kUndoLoadLine[] = "UNDO LAST LOAD";
constexpr s32 kUndoLoadPosition = static_cast<s32>(kModeCount);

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

s32 lastPosition() {
  return menuState().screens.undoLoadListed != 0 ? kUndoLoadPosition : static_cast<s32>(kModeCount) - 1;
}
s32 positionAbove(s32 c) { return c == 0 ? lastPosition() : c - 1; }
s32 positionBelow(s32 c) { return c == lastPosition() ? 0 : c + 1; }

// Whether the game's own set keeps the moment before the last load.
bool beforeLoadKept() {
  char path[kMenuPathBytes];
  return buildSlotPath(0, path, ambervale::slotfiles::kBeforeLoadLetter) == 0 &&
         ambervale::slotfiles::findPathSurely(path) == ambervale::slotfiles::Found::kPresent;
}

}  // namespace

const char* modeName(s32 mode) { return kModeNames[static_cast<u32>(mode) & 3u]; }

void drawKeyHelp() {
  const MenuState& state = menuState();
  const MenuSettings& settings = state.config.settings;
  const MenuColor info = settings.foregroundInfoColor;
  const MenuColor back = settings.backgroundColor;
  drawPanel(layout::kModePanel.x, layout::kModePanel.y, layout::kModePanel.w, layout::kModePanel.h);
  const s32 shift = state.screens.undoLoadListed != 0 ? layout::kHelpShiftUnderUndoLoad : 0;
  // The help names the button that really confirms, whatever set it.
  const bool crossSelects = selectButton() == platform::kButtonCross;
  printAt(layout::kSelectBackHelp.x, layout::kSelectBackHelp.y + shift, info, back, "%c:SELECT %c:BACK",
          crossSelects ? 'X' : 'O', crossSelects ? 'O' : 'X');
  printAt(layout::kDeleteMoveHelp.x, layout::kDeleteMoveHelp.y + shift, info, back, "/\\:DEL []+%c%c:MOVE",
          kUpArrow, kDownArrow);
  // Fixed texts: they name the default combinations whatever the settings hold.
  printAt(layout::kResetHelp.x, layout::kResetHelp.y + shift, info, back, "SELECT+START:RESET");
  printAt(layout::kShutdownHelp.x, layout::kShutdownHelp.y + shift, info, back, "VOLDOWN+VOLUP:SHUTDOWN");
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
  if (state.screens.undoLoadListed != 0) {
    const s32 y = layout::kModeLines.y + layout::kLinePitch * kUndoLoadPosition;
    if (highlighted == kUndoLoadPosition) {
      printAt(layout::kModeLines.x, y, settings.localGlobalLoadColor, settings.backgroundColor, ">%s", kUndoLoadLine);
    } else {
      printAt(layout::kModeLines.x, y, settings.foregroundColor, settings.backgroundColor, ":%s", kUndoLoadLine);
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
  state.screens.undoLoadListed = beforeLoadKept() ? 1 : 0;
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
        // Only the modes change places; the undo line stays last.
        const bool modes = c != kUndoLoadPosition && t != kUndoLoadPosition;
        if (modes && (action == MenuAction::kCarryUp || action == MenuAction::kCarryDown)) {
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
        if (c == kUndoLoadPosition) {
          result = kUndoLoadChosen;
          break;
        }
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
