// "StatesThread": loads the engine, then carries out one request of the
// controller hook after another.
#include "menu/config/config_paths.h"
#include "menu/config/menu_settings.h"
#include "menu/core/command_threads.h"
#include "menu/core/engine_absence.h"
#include "menu/core/game_freeze.h"
#include "menu/core/menu_state.h"
#include "menu/core/state_calls.h"
#include "menu/ui/drawing.h"
#include "menu/ui/menu_screens.h"
#include "menu/ui/notice_backup.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/text_boxes.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

// The engine's path: the menu's folder and the StatePlugin file name.
constexpr u32 kEnginePathBytes = 260;
// The kernel's result for a name longer than its buffer.
constexpr s32 kErrorNameTooLong = static_cast<s32>(0x8001005B);
constexpr SceMode kOpenMode = 0777;
constexpr s8 kNoSlot = -1;

void serveMenu() {
  MenuState& state = menuState();
  CoreState& core = state.core;
  const bool holdThreads = menuSettings().useDelayThread == 0;
  if (holdThreads) holdUserThreads();
  state.ui.drawTarget = core.overlayFrame;
  s32 load = 0;
  core.requestSlot = kNoSlot;
  const s32 length = showNotice(0, 0, kWaitNotice);
  freezeGame();
  // Whether the overlay is still there is judged once the game is frozen,
  // before the notice is held on screen for its frame.
  const bool overlayGone = core.overlayFlag == 0;
  holdNoticeOnScreen();
  eraseNotice(0, 0, length);
  if (overlayGone) {
    // The overlay went away meanwhile: there is nothing to draw the menu on.
    thawGame();
    if (holdThreads) releaseUserThreads();
    return;
  }
  targetTheShownFrame();
  runMenu(&core.requestSlot, &core.requestGlobal, &load);
  const bool chosen = core.requestSlot != kNoSlot;
  if (chosen && load == 0) takeSlotScreenshot(core.requestGlobal, core.requestSlot);
  if (chosen && load != 0) takeBeforeLoadScreenshot(core.requestSlot);
  thawGame();
  if (holdThreads) releaseUserThreads();
  if (!chosen) return;
  if (load != 0) {
    handOverLoad(core.requestSlot, core.requestGlobal);
  } else {
    handOverSave(core.requestSlot, core.requestGlobal);
  }
}

void serveQuickSave() {
  MenuState& state = menuState();
  CoreState& core = state.core;
  if (menuSettings().useShortcutCtrl == 0) return;
  state.ui.drawTarget = core.overlayFrame;
  const s32 length = showNotice(0, 0, kSavingNotice);
  freezeGame();
  holdNoticeOnScreen();
  eraseNotice(0, 0, length);
  takeSlotScreenshot(core.requestGlobal, core.requestSlot);
  thawGame();
  handOverSave(core.requestSlot, core.requestGlobal);
}

void serveQuickLoad() {
  MenuState& state = menuState();
  CoreState& core = state.core;
  if (menuSettings().useShortcutCtrl == 0) return;
  char path[kMenuPathBytes];
  buildSlotPath(core.requestGlobal, path, static_cast<char>(core.requestSlot));
  const SceUID file = path[0] == '\0' ? -1 : sceIoOpen(path, platform::kIoReadOnly, kOpenMode);
  state.ui.drawTarget = core.overlayFrame;
  if (file < 0) {
    flashWarning(kStateNotFound);
    return;
  }
  sceIoClose(file);
  if (menuSettings().undoLoad != 0) {
    // The picture of the moment kept before the load.
    freezeGame();
    takeBeforeLoadScreenshot(core.requestSlot);
    thawGame();
  }
  handOverLoad(core.requestSlot, core.requestGlobal);
}

void serve(s32 request) {
  CoreState& core = menuState().core;
  switch (request) {
    case kRequestMenu:
      serveMenu();
      break;
    case kRequestQuickSave:
      serveQuickSave();
      break;
    case kRequestQuickLoad:
      serveQuickLoad();
      break;
    case kRequestReset:
      resetGame(core.launchType, core.launchFile);
      break;
    case kRequestStandby:
      scePowerRequestStandby();
      break;
    default:
      break;
  }
}

}  // namespace

s32 loadEngineModule() {
  const CoreState& core = menuState().core;
  char path[kEnginePathBytes];
  if (joinPath(path, sizeof path, menuSettings().statePlugin, core.pluginDir) < 0) return kErrorNameTooLong;
  const SceUID module = sceKernelLoadModule(path, 0, nullptr);
  if (module < 0) return module;
  noteEngineUnlinkedImport();
  s32 status = 0;
  const SceUID started = sceKernelStartModule(module, static_cast<SceSize>(strlen(core.stateDir) + 1),
                                              const_cast<char*>(core.stateDir), &status, nullptr);
  // The start-module handler bound the engine as it started; one that
  // declined is unloaded, and its entries would lead into freed memory.
  if (started >= 0 && status != 0) menuState().core.binding = {};
  return started;
}

namespace {

// The engine stayed out for an unlinked import: each menu request shows why.
void serveEngineAbsence() {
  CoreState& core = menuState().core;
  if (hookControllerWithoutEngine() < 0) return;
  core.servingRequests = 1;
  for (;;) {
    core.menuRequest = kRequestNone;
    sceKernelWaitSema(core.sema, 1, nullptr);
    if (core.menuRequest == kRequestMenu) showEngineAbsence();
  }
}

}  // namespace

int statesThread(SceSize, void*) {
  loadEngineModule();
  waitForGameStart();
  if (!engineBound() && engineOutForImport()) serveEngineAbsence();
  if (!engineBound()) return sceKernelExitDeleteThread(0);
  CoreState& core = menuState().core;
  core.servingRequests = 1;
  for (;;) {
    core.menuRequest = kRequestNone;
    sceKernelWaitSema(core.sema, 1, nullptr);
    serve(core.menuRequest);
    tellOfRequestWhileBusy();
  }
}

}  // namespace velmora
