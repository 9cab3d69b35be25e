// The menu screens' stand-in: the command threads' tests decide the choice.
#include <cstring>

#include "core_fixture.h"
#include "menu/core/menu_state.h"
#include "menu/ui/menu_screens.h"
#include "model/console.h"
#include "model/devices/display.h"
#include "model/memory/memory.h"
#include "model/kernel/scheduler.h"

namespace velmora {

// Replaces the menu screens for the tests: it records the shown frame, the draw target with its
// pixels and whether the game was suspended, then hands back the choice the test prepared, if any.
void runMenu(s8* slotLetter, s32* global, s32* load) {
  core_test::MenuStandIn& standIn = core_test::menuStandIn();
  model::Console& console = model::Console::current();
  ++standIn.calls;
  standIn.shownTop = console.display().frameBuffer().topAddress;
  standIn.target = menuState().ui.drawTarget;
  const DrawTarget& t = standIn.target;
  const u32 bytes = static_cast<u32>(t.bufferWidth) * static_cast<u32>(t.height) * bytesPerPixel(t.pixelFormat);
  // Without an address or a size nothing is copied, and the frame keeps its earlier content.
  if (t.topAddr != 0 && bytes != 0) {
    const u8* top = console.memory().bytes(t.topAddr, bytes);
    standIn.frame.assign(top, top + bytes);
  }
  const auto game = console.scheduler().thread(console.scheduler().findThread("game_main"));
  standIn.gameSuspended = game && (game->status & platform::kThreadSuspended) != 0;
  // Runs after the recording and before the choice is read, so the callback can still change it.
  if (standIn.during) standIn.during();
  if (standIn.choose) {
    *slotLetter = standIn.slot;
    *global = standIn.global;
    *load = standIn.load;
  }
}

}  // namespace velmora
