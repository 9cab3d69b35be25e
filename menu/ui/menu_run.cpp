// The menu from opening to closing: the game's image saved under it, the
// mode screen and the slot screen in turn, and everything given back.
#include "menu/config/config_paths.h"
#include "menu/config/menu_settings.h"
#include "menu/config/mode_order.h"
#include "menu/core/menu_state.h"
#include "menu/ui/drawing.h"
#include "menu/ui/menu_screens.h"
#include "menu/ui/screen_layout.h"
#include "stick/slot_generations.h"

namespace velmora {
namespace {

// After the console has slept once the user may have changed the settings
// file elsewhere, so every opening from then on reads it again (which also
// reloads the mode order and the confirm and back buttons). Kept out of line
// so that its path buffer is off the stack again before the screens run.
__attribute__((noinline)) void rereadSettingsAfterResume() {
  const CoreState& core = menuState().core;
  if (core.resumeSeen == 0) return;
  char path[kConfigPathBytes];
  if (joinPath(path, kSettingsFileName, core.pluginDir) < 0) return;
  loadMenuSettings(path);
}

s32 capture(ImageBuffer& image, const layout::Rect& area) {
  return captureImage(image, area.x, area.y, area.w, area.h);
}

}  // namespace

void runMenu(s8* slotLetter, s32* global, s32* load) {
  rereadSettingsAfterResume();
  MenuState& state = menuState();
  ScreenState& screens = state.screens;
  // Without memory the menu still runs; closing then clears the area with
  // the erase colour instead of bringing the game's image back.
  capture(screens.menuBacking, layout::kMenuBackingArea);
  screens.menuMode = static_cast<s32>(modeAtPosition(state.config.modeOrder, 0));
  state.ui.slots.slotCursor = 0;

  const layout::Rect& menuArea = layout::kMenuBackingArea;
  const layout::Rect& paneArea = layout::kPaneBackingArea;
  for (;;) {
    const s32 left = runModeScreen();
    restoreImage(screens.menuBacking, menuArea.x, menuArea.y);
    if (left == kUndoLoadChosen) {
      *slotLetter = static_cast<s8>(ambervale::slotfiles::kBeforeLoadLetter);
      *global = 0;
      *load = 1;
      break;
    }
    if (left == kLeaveMenu) break;
    // Taken after the restore, so it holds the game's image; kept until the
    // menu closes.
    if (isEmpty(screens.paneBacking)) capture(screens.paneBacking, paneArea);
    const s32 done = runSlotScreen(slotLetter, global, load);
    restoreImage(screens.menuBacking, menuArea.x, menuArea.y);
    restoreImage(screens.paneBacking, paneArea.x, paneArea.y);
    if (done == kLeaveMenu) break;
  }

  releaseImage(screens.menuBacking);
  releaseImage(screens.paneBacking);
  for (ImageBuffer& thumbnail : state.ui.slots.thumbnailCache) releaseImage(thumbnail);
  releaseImage(state.ui.slots.previousThumbnail);
  state.ui.slots.previousThumbnailOf = 0;
}

}  // namespace velmora
