// The slot screen: the nine slots of the chosen set, the highlighted one's
// size and thumbnail; choosing, deleting and moving slots.
#include "menu/config/menu_settings.h"
#include "menu/core/game_freeze.h"
#include "menu/core/menu_state.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/drawing.h"
#include "menu/ui/menu_navigation.h"
#include "menu/ui/menu_screens.h"
#include "menu/ui/screen_layout.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_state.h"
#include "menu/ui/text.h"
#include "menu/ui/text_boxes.h"
#include "platform/kernel.h"

namespace velmora {
namespace {

constexpr s32 kLastSlot = static_cast<s32>(kSlotCount) - 1;
// A delete takes a second press: a slip of the finger costs nothing.
constexpr char kDeleteQuestion[] = "PRESS /\\ AGAIN TO DELETE";

s32 setOf(s32 mode) { return (mode & kModeGlobalBit) != 0 ? 1 : 0; }
u32 cacheBase(s32 global) { return global != 0 ? kSlotCount : 0; }

// SlotCursor as an index that is always a slot.
u32 cursorOf(const SlotState& slots) {
  const s32 cursor = slots.slotCursor;
  return cursor >= 0 && cursor <= kLastSlot ? static_cast<u32>(cursor) : 0;
}

MenuColor highlightColor(s32 mode) {
  const MenuSettings& settings = menuSettings();
  return (mode & kModeLoadBit) != 0 ? settings.localGlobalLoadColor : settings.localGlobalSaveColor;
}

// After a slot's file changed: the fresh listing on a fresh panel, drawn at
// once so that no frame shows the panel without its lines.
void showChangedSlots(s32 global) {
  listSlots(global);
  drawSlotHeader();
  drawSlotScreen(static_cast<s32>(cacheBase(global) + cursorOf(menuState().ui.slots)));
}

void drawSlotLine(u32 i, u32 cursor) {
  const MenuState& state = menuState();
  const MenuSettings& settings = state.config.settings;
  const SlotState& slots = state.ui.slots;
  const s32 y = layout::kSlotLines.y + layout::kLinePitch * static_cast<s32>(i);
  if (i == cursor) {
    printAt(layout::kSlotLines.x, y, highlightColor(state.screens.menuMode), settings.backgroundColor, ">%s",
            slots.slotLines[i]);
  } else {
    printAt(layout::kSlotLines.x, y, settings.foregroundColor, settings.backgroundColor, ":%s", slots.slotLines[i]);
  }
}

}  // namespace

void forgetSlotScreen() { menuState().ui.slots.shown = {}; }

void drawSlotHeader() {
  // The panel covers the lines and the top of the size box.
  forgetSlotScreen();
  const MenuState& state = menuState();
  const MenuSettings& settings = state.config.settings;
  drawPanel(layout::kSlotPanel.x, layout::kSlotPanel.y, layout::kSlotPanel.w, layout::kSlotPanel.h);
  printAt(layout::kModeName.x, layout::kModeName.y, settings.foregroundInfoColor, settings.backgroundColor, "<%s>",
          modeName(state.screens.menuMode));
}

void drawSlotScreen(s32 thumbnailIndex) {
  MenuState& state = menuState();
  const MenuSettings& settings = state.config.settings;
  SlotState& slots = state.ui.slots;
  SlotScreenShown& shown = slots.shown;
  const s32 cursor = static_cast<s32>(cursorOf(slots));
  if (shown.lines == 0) {
    for (u32 i = 0; i < kSlotCount; ++i) drawSlotLine(i, static_cast<u32>(cursor));
  } else if (shown.cursor != cursor) {
    drawSlotLine(static_cast<u32>(shown.cursor), static_cast<u32>(cursor));
    drawSlotLine(static_cast<u32>(cursor), static_cast<u32>(cursor));
  }

  const bool known = thumbnailIndex >= 0 && thumbnailIndex < static_cast<s32>(kThumbnailCacheEntries);
  const s32 thumbnail = known && thumbnailReady(slots.thumbnailCache[thumbnailIndex]) ? thumbnailIndex : -1;
  // The size box overlaps the pane's top row: drawn after it.
  const bool pane = shown.pane == 0 || shown.thumbnail != thumbnail;
  if (pane) {
    const layout::Rect& panel = layout::kThumbnailPane;
    const layout::Rect& area = layout::kThumbnailArea;
    drawPanel(panel.x, panel.y, panel.w, panel.h);
    if (thumbnail >= 0) {
      blitImage(area.x, area.y, slots.thumbnailCache[thumbnail]);
    } else {
      drawBox(area.x, area.y, area.w, area.h, settings.backgroundColor, settings.backgroundColor);
    }
  }
  if (pane || shown.sizeBox == 0 || shown.cursor != cursor || shown.deleteAsked != slots.deleteAsked) {
    const layout::Rect& box = layout::kSizeBox;
    drawBox(box.x, box.y, box.w, box.h, settings.backgroundColor, settings.foregroundColor);
    if (slots.deleteAsked != 0) {
      printAt(layout::kDeleteQuestion.x, layout::kDeleteQuestion.y, kWarningColor, settings.backgroundColor, "%s",
              kDeleteQuestion);
    } else {
      printAt(layout::kSizeText.x, layout::kSizeText.y, settings.foregroundColor, settings.backgroundColor, "%s",
              slots.sizeLines[cursor]);
    }
  }
  shown = {1, 1, 1, cursor, thumbnail, slots.deleteAsked};
}

void loadCursorThumbnail(s32 global) {
  SlotState& slots = menuState().ui.slots;
  const u32 cursor = cursorOf(slots);
  ImageBuffer& entry = slots.thumbnailCache[cacheBase(global) + cursor];
  if (!isEmpty(entry) || slots.slotPresent[cursor] == 0) return;
  if (allocThumbnail(entry) == 0) loadSlotThumbnail(entry, kSlotLetters[cursor], global, menuSettings().bokashi);
}

namespace {

s32 slotScreenLoop(s8* slotLetter, s32* global, s32* load) {
  MenuState& state = menuState();
  SlotState& slots = state.ui.slots;
  const s32 mode = state.screens.menuMode;
  const s32 g = setOf(mode);
  const bool loading = (mode & kModeLoadBit) != 0;
  slots.slotCursor = static_cast<s32>(cursorOf(slots));
  listSlots(g);
  drawSlotHeader();
  // The thumbnail comes a few rows a frame, from the first frame on.
  drawSlotScreen(static_cast<s32>(cacheBase(g) + cursorOf(slots)));

  ButtonSample input;
  input.next();
  slots.deleteAsked = 0;
  for (;;) {
    const MenuAction action = navigate(kSlotScreenRules, input.held, input.pressed);
    if (action != MenuAction::kNone && action != MenuAction::kDelete) slots.deleteAsked = 0;
    switch (action) {
      case MenuAction::kMoveUp:
      case MenuAction::kMoveDown:
      case MenuAction::kCarryUp:
      case MenuAction::kCarryDown: {
        const s32 old = slots.slotCursor;
        const bool up = action == MenuAction::kMoveUp || action == MenuAction::kCarryUp;
        slots.slotCursor = up ? (old == 0 ? kLastSlot : old - 1) : (old == kLastSlot ? 0 : old + 1);
        if (action == MenuAction::kCarryUp || action == MenuAction::kCarryDown) {
          // The screenshot being read may move: its load starts again later.
          cancelSlotThumbnail();
          swapSlots(g, old);
          showChangedSlots(g);
        }
        break;
      }
      case MenuAction::kChoose: {
        const u32 cursor = cursorOf(slots);
        // A load needs a state file; without one the press does nothing.
        if (loading && slots.slotPresent[cursor] == 0) break;
        *slotLetter = static_cast<s8>(kSlotLetters[cursor]);
        *global = g;
        *load = loading ? 1 : 0;
        waitButtonsReleased();
        return kLeaveMenu;
      }
      case MenuAction::kBack:
        slots.slotCursor = 0;
        waitButtonsReleased();
        return kBackToModes;
      case MenuAction::kDelete:
        // The first press asks, the second deletes, in save and load modes alike.
        if (slots.deleteAsked == 0) {
          slots.deleteAsked = 1;
          break;
        }
        slots.deleteAsked = 0;
        cancelSlotThumbnail();
        deleteSlot(g);
        showChangedSlots(g);
        break;
      case MenuAction::kClose:
        waitButtonsReleased();
        return kLeaveMenu;
      case MenuAction::kReset:
        resetGame(state.core.launchType, state.core.launchFile);
        waitButtonsReleased();
        return kLeaveMenu;
      case MenuAction::kStandby:
        scePowerRequestStandby();
        waitButtonsReleased();
        return kLeaveMenu;
      default:
        break;
    }
    sceDisplayWaitVblankStart();
    stepSlotThumbnails(g);
    drawSlotScreen(static_cast<s32>(cacheBase(g) + cursorOf(slots)));
    sceKernelDelayThread(1);
    input.next();
  }
}

}  // namespace

s32 runSlotScreen(s8* slotLetter, s32* global, s32* load) {
  const s32 result = slotScreenLoop(slotLetter, global, load);
  // A half-made thumbnail is never kept: its slot loads it again next time.
  cancelSlotThumbnail();
  return result;
}

}  // namespace velmora
