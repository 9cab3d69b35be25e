/*
 * Records which import kept the engine from starting and tells the player later.
 * noteEngineUnlinkedImport keeps the library name, NID and flag in CoreState while the engine's
 * module can still be found; showEngineAbsence prints them, so it needs that call first. Without
 * the engine's own hook, controller reads are caught at the impose driver's import.
 */
#include "menu/core/engine_absence.h"

#include "menu/config/menu_settings.h"
#include "menu/core/game_freeze.h"
#include "menu/core/hooks.h"
#include "menu/core/menu_state.h"
#include "menu/core/state_calls.h"
#include "menu/ui/drawing.h"
#include "menu/ui/notice_backup.h"
#include "menu/ui/text.h"
#include "menu/ui/text_boxes.h"
#include "platform/import_check.h"
#include "platform/kernel.h"

namespace velmora {
namespace {

constexpr char kEngineModule[] = "Ambervale";
// Long enough to be read, as the other warnings.
constexpr SceUInt kLineMicroseconds = 1000000;
// "<library> 0x<NID>": every kernel library's name fits a notice line so.
constexpr u32 kImportLineBytes = 33;

void holdLine(const char* text) {
  const s32 length = showWarning(0, 0, text);
  holdNoticeOnScreen();
  sceKernelDelayThread(kLineMicroseconds);
  eraseNotice(0, 0, length);
}

}  // namespace

void noteEngineUnlinkedImport() {
  CoreState& core = menuState().core;
  const platform::ModuleRecord* engine = sceKernelFindModuleByName(kEngineModule);
  platform::UnlinkedImport unlinked{};
  if (engine == nullptr || !platform::findUnlinkedImportOf(*engine, unlinked)) return;
  // The engine's record goes away with it: the name is kept.
  u32 i = 0;
  // Copies at most 20 characters, so the last of the 21 bytes is left for the NUL.
  for (; i + 1 < kMissingLibraryBytes && unlinked.library[i] != '\0'; ++i) core.missingLibrary[i] = unlinked.library[i];
  core.missingLibrary[i] = '\0';
  core.missingNid = unlinked.nid;
  core.engineOutForImport = 1;
}

bool engineOutForImport() { return menuState().core.engineOutForImport != 0; }

s32 hookControllerWithoutEngine() { return hookController(menuSettings().nid2); }

void showEngineAbsence() {
  const CoreState& core = menuState().core;
  char line[kImportLineBytes];
  // The longest line is 20 + 1 + 10 = 31 characters and a NUL, within the 33 bytes.
  formatTo(line, sizeof line, "%s 0x%08X", core.missingLibrary, core.missingNid);
  menuState().ui.drawTarget = core.overlayFrame;
  // The game stays suspended through both lines, about two seconds, until thawGame.
  freezeGame();
  targetTheShownFrame();
  holdLine(kEngineNotLoaded);
  holdLine(line);
  thawGame();
}

}  // namespace velmora
