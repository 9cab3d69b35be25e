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

// After a slot's file changed: the fresh listing on a fresh panel, drawn at
// once so that no frame shows the panel without its lines.
void showChangedSlots(s32 global) {
  // The listing comes first because loadCursorThumbnail relies on its slotPresent flags. The panel
  // must be repainted too: a line that shrinks to "SLOT3: NOT FOUND" would otherwise keep the tail
  // of the longer dated line.
  listSlots(global);
  drawSlotHeader();
  loadCursorThumbnail(global);
  drawSlotScreen(static_cast<s32>(cacheBase(global) + cursorOf(menuState().ui.slots)));
}

}  // namespace

// Paints what drawSlotScreen does not repeat each frame, so it has to run before the first frame
// and again whenever the lines change.
void drawSlotHeader() {
  const MenuState& state = menuState();
  const MenuSettings& settings = state.config.settings;
  drawPanel(layout::kSlotPanel.x, layout::kSlotPanel.y, layout::kSlotPanel.w, layout::kSlotPanel.h);
  printAt(layout::kModeName.x, layout::kModeName.y, settings.foregroundInfoColor, settings.backgroundColor, "<%s>",
          modeName(state.screens.menuMode));
}

// Draws from the stored lines and images alone and reads no file, so it can run every frame.
// `thumbnailIndex` counts through both sets, 0 to 17, and is not a slot number.
void drawSlotScreen(s32 thumbnailIndex) {
  const MenuState& state = menuState();
  const MenuSettings& settings = state.config.settings;
  const SlotState& slots = state.ui.slots;
  const u32 cursor = cursorOf(slots);
  for (u32 i = 0; i < kSlotCount; ++i) {
    const s32 y = layout::kSlotLines.y + layout::kLinePitch * static_cast<s32>(i);
    if (i == cursor) {
      printAt(layout::kSlotLines.x, y, highlightColor(state.screens.menuMode), settings.backgroundColor, ">%s",
              slots.slotLines[i]);
    } else {
      printAt(layout::kSlotLines.x, y, settings.foregroundColor, settings.backgroundColor, ":%s", slots.slotLines[i]);
    }
  }

  const layout::Rect& pane = layout::kThumbnailPane;
  const layout::Rect& area = layout::kThumbnailArea;
  drawPanel(pane.x, pane.y, pane.w, pane.h);
  // An index outside the cache is treated like an entry without an image and gets the blank box.
  const bool known = thumbnailIndex >= 0 && thumbnailIndex < static_cast<s32>(kThumbnailCacheEntries);
  if (known && !isEmpty(slots.thumbnailCache[thumbnailIndex])) {
    blitImage(area.x, area.y, slots.thumbnailCache[thumbnailIndex]);
  } else {
    drawBox(area.x, area.y, area.w, area.h, settings.backgroundColor, settings.backgroundColor);
  }

  const layout::Rect& box = layout::kSizeBox;
  // The box is filled again before the text because an empty slot's size line is empty and would
  // not cover the size shown before it.
  drawBox(box.x, box.y, box.w, box.h, settings.backgroundColor, settings.foregroundColor);
  printAt(layout::kSizeText.x, layout::kSizeText.y, settings.foregroundColor, settings.backgroundColor, "%s",
          slots.sizeLines[cursor]);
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

// Runs until an action leaves the screen. The three outputs are written only when a slot is
// chosen; close, reset and standby return the same kLeaveMenu and leave them untouched, so the
// return value alone does not tell a choice from a plain exit.
s32 runSlotScreen(s8* slotLetter, s32* global, s32* load) {
  MenuState& state = menuState();
  SlotState& slots = state.ui.slots;
  const s32 mode = state.screens.menuMode;
  const s32 g = setOf(mode);
  const bool loading = (mode & kModeLoadBit) != 0;
  // swapSlots and deleteSlot read slotCursor directly and do nothing when it is out of range, so
  // it is brought into range before any button is handled.
  slots.slotCursor = static_cast<s32>(cursorOf(slots));
  listSlots(g);
  drawSlotHeader();
  // The thumbnail first, so that the first frame already shows it.
  loadCursorThumbnail(g);
  drawSlotScreen(static_cast<s32>(cacheBase(g) + cursorOf(slots)));

  ButtonSample input;
  input.next();
  for (;;) {
    const MenuAction action = navigate(kSlotScreenRules, input.held, input.pressed);
    switch (action) {
      case MenuAction::kMoveUp:
      case MenuAction::kMoveDown:
      case MenuAction::kCarryUp:
      case MenuAction::kCarryDown: {
        // Kept because swapSlots needs the slot the cursor came from.
        const s32 old = slots.slotCursor;
        const bool up = action == MenuAction::kMoveUp || action == MenuAction::kCarryUp;
        // The cursor wraps at both ends: up from 0 goes to 8, down from 8 goes to 0.
        slots.slotCursor = up ? (old == 0 ? kLastSlot : old - 1) : (old == kLastSlot ? 0 : old + 1);
        if (action == MenuAction::kCarryUp || action == MenuAction::kCarryDown) {
          // The cursor has already moved, so the exchange is between its new slot and the old one.
          // Carrying slot index 2 down sets the cursor to 3 and swaps 3 with 2, which keeps the
          // carried state highlighted.
          swapSlots(g, old);
          showChangedSlots(g);
        } else {
          loadCursorThumbnail(g);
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
        // The exits wait for release so that the press that ended this screen is not still held
        // when the caller goes on.
        waitButtonsReleased();
        return kLeaveMenu;
      }
      case MenuAction::kBack:
        // Going back makes the next slot screen start at its first slot; the other exits leave the
        // cursor where it is.
        slots.slotCursor = 0;
        waitButtonsReleased();
        return kBackToModes;
      case MenuAction::kDelete:
        // No confirmation, in save and load modes alike.
        deleteSlot(g);
        // The new listing clears slotPresent for a deleted file, which keeps loadCursorThumbnail
        // from trying to load a picture for it.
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
    // Waiting for the vertical blank before drawing limits the loop to one redraw and one button
    // sample per frame.
    sceDisplayWaitVblankStart();
    drawSlotScreen(static_cast<s32>(cacheBase(g) + cursorOf(slots)));
    sceKernelDelayThread(1);
    input.next();
  }
}

}  // namespace velmora
