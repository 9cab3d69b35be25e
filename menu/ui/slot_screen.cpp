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
#include "stick/slot_generations.h"
#include "platform/kernel.h"

namespace velmora {
namespace {

constexpr s32 kLastSlot = static_cast<s32>(kSlotCount) - 1;
// A delete takes a second press: a slip of the finger costs nothing.
constexpr char kDeleteQuestion[] = "PRESS /\\ AGAIN TO DELETE";
// How to reach the PREVIOUS line, after it while it is not highlighted.
constexpr char kPreviousHint[] = "(RIGHT)";

// Modes 1 and 3 give 1, modes 0 and 2 give 0. The result is what the slot functions take as their
// `global` argument.
s32 setOf(s32 mode) { return (mode & kModeGlobalBit) != 0 ? 1 : 0; }
// Where a set's thumbnails start in the shared cache: slot index 2 is entry 2 in the local set and
// entry 11 in the global one.
u32 cacheBase(s32 global) { return global != 0 ? kSlotCount : 0; }

// SlotCursor as an index that is always a slot.
u32 cursorOf(const SlotState& slots) {
  // A cursor of -1 or 9 reads as slot 0. The stored value is not corrected here; runSlotScreen
  // does that on entry.
  const s32 cursor = slots.slotCursor;
  return cursor >= 0 && cursor <= kLastSlot ? static_cast<u32>(cursor) : 0;
}

// Only the load bit counts, so the local and global modes of one kind share a colour.
MenuColor highlightColor(s32 mode) {
  const MenuSettings& settings = menuSettings();
  return (mode & kModeLoadBit) != 0 ? settings.localGlobalLoadColor : settings.localGlobalSaveColor;
}

// The thumbnail the pane is to show: the cursor's slot's, or its previous
// generation's while the PREVIOUS line is highlighted.
s32 paneThumbnail(s32 global) {
  const SlotState& slots = menuState().ui.slots;
  const s32 own = static_cast<s32>(cacheBase(global) + cursorOf(slots));
  if (slots.onPrevious == 0) return own;
  // Another slot's previous picture is never shown as this one's.
  return slots.previousThumbnailOf == own + 1 ? kPreviousThumbnailIndex : -1;
}

// After a slot's file changed: the fresh listing on a fresh panel, drawn at
// once so that no frame shows the panel without its lines.
void showChangedSlots(s32 global) {
  listSlots(global);
  drawSlotHeader();
  drawSlotScreen(paneThumbnail(global));
}

// The size box: the delete's question, or the size of the highlighted state
// with, for a slot that has one, the line of its previous generation.
void drawSizeBox(const SlotState& slots, u32 cursor) {
  const MenuState& state = menuState();
  const MenuSettings& settings = state.config.settings;
  const layout::Rect& box = layout::kSizeBox;
  drawBox(box.x, box.y, box.w, box.h, settings.backgroundColor, settings.foregroundColor);
  if (slots.deleteAsked != 0) {
    printAt(layout::kDeleteQuestion.x, layout::kDeleteQuestion.y, kWarningColor, settings.backgroundColor, "%s",
            kDeleteQuestion);
    return;
  }
  if (slots.previousPresent[cursor] == 0) {
    printAt(layout::kSizeText.x, layout::kSizeText.y, settings.foregroundColor, settings.backgroundColor, "%s",
            slots.sizeLines[cursor]);
    return;
  }
  const bool onPrevious = slots.onPrevious != 0;
  printAt(layout::kSizeTextOverPrevious.x, layout::kSizeTextOverPrevious.y, settings.foregroundColor,
          settings.backgroundColor, "%s", onPrevious ? slots.previousSizeLines[cursor] : slots.sizeLines[cursor]);
  if (onPrevious) {
    printAt(layout::kPreviousLine.x, layout::kPreviousLine.y, highlightColor(state.screens.menuMode),
            settings.backgroundColor, ">%s", slots.previousLines[cursor]);
  } else {
    printAt(layout::kPreviousLine.x, layout::kPreviousLine.y, settings.foregroundInfoColor, settings.backgroundColor,
            ":%s %s", slots.previousLines[cursor], kPreviousHint);
  }
}

const ImageBuffer* thumbnailAt(const SlotState& slots, s32 index) {
  if (index == kPreviousThumbnailIndex) return &slots.previousThumbnail;
  if (index < 0 || index >= static_cast<s32>(kThumbnailCacheEntries)) return nullptr;
  return &slots.thumbnailCache[index];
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

  const ImageBuffer* entry = thumbnailAt(slots, thumbnailIndex);
  const s32 thumbnail = entry != nullptr && thumbnailReady(*entry) ? thumbnailIndex : -1;
  // The size box overlaps the pane's top row: drawn after it.
  const bool pane = shown.pane == 0 || shown.thumbnail != thumbnail;
  if (pane) {
    const layout::Rect& panel = layout::kThumbnailPane;
    const layout::Rect& area = layout::kThumbnailArea;
    drawPanel(panel.x, panel.y, panel.w, panel.h);
    if (thumbnail >= 0) {
      blitImage(area.x, area.y, *entry);
    } else {
      drawBox(area.x, area.y, area.w, area.h, settings.backgroundColor, settings.backgroundColor);
    }
  }
  if (pane || shown.sizeBox == 0 || shown.cursor != cursor || shown.deleteAsked != slots.deleteAsked ||
      shown.onPrevious != slots.onPrevious) {
    drawSizeBox(slots, static_cast<u32>(cursor));
  }
  shown = {1, 1, 1, cursor, thumbnail, slots.deleteAsked, slots.onPrevious};
}

// Loads a picture only when its slot is highlighted, and keeps it in the cache, so returning to a
// slot with a filled entry reads nothing. Needs a listing of the same set first, for slotPresent.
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
  slots.deleteAsked = 0;
  slots.onPrevious = 0;
  listSlots(g);
  drawSlotHeader();
  // The thumbnail comes a few rows a frame, from the first frame on.
  drawSlotScreen(paneThumbnail(g));

  ButtonSample input;
  input.next();
  for (;;) {
    const MenuAction action = navigate(kSlotScreenRules, input.held, input.pressed);
    if (action != MenuAction::kNone && action != MenuAction::kDelete) slots.deleteAsked = 0;
    switch (action) {
      case MenuAction::kMoveUp:
      case MenuAction::kMoveDown:
      case MenuAction::kCarryUp:
      case MenuAction::kCarryDown: {
        slots.onPrevious = 0;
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
      case MenuAction::kToPrevious:
        if (slots.previousPresent[cursorOf(slots)] != 0) slots.onPrevious = 1;
        break;
      case MenuAction::kToCurrent:
        slots.onPrevious = 0;
        break;
      case MenuAction::kChoose: {
        const u32 cursor = cursorOf(slots);
        if (slots.onPrevious != 0 && !loading) {
          // Puts the previous generation back; the state it replaces becomes
          // the previous one in turn.
          cancelSlotThumbnail();
          putBackPrevious(g);
          slots.onPrevious = 0;
          showChangedSlots(g);
          break;
        }
        if (slots.onPrevious != 0) {
          *slotLetter = static_cast<s8>(ambervale::slotfiles::previousGenerationLetter(kSlotLetters[cursor]));
          *global = g;
          *load = 1;
          waitButtonsReleased();
          return kLeaveMenu;
        }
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
        slots.onPrevious = 0;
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
    drawSlotScreen(paneThumbnail(g));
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
