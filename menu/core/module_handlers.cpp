// What the menu does when other modules start, and on system events.
#include "menu/config/menu_settings.h"
#include "menu/core/hooks.h"
#include "menu/core/menu_start.h"
#include "menu/core/menu_state.h"
#include "menu/core/state_calls.h"
#include "platform/address.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

// Sorts module starts by name, then hands the same record to the start handler that was installed
// earlier. The game library's start refreshes the game identifier, and the impose driver's start
// retries hooks that could not be placed before. A state module is bound only while the save and
// load entries are not both set, so the first complete binding stays. System events only leave a
// flag in the shared state.
constexpr char kGameLibraryModule[] = "sceKernelLibrary";
constexpr char kImposeModule[] = "sceImpose_Driver";
constexpr char kEngineModule[] = "Ambervale";
constexpr char kSleepPatchModule[] = "sleep_patch";
constexpr char kSleepModeTestModule[] = "pspSleepMode_test";

void onModuleNamed(platform::ModuleRecord* record) {
  CoreState& core = menuState().core;
  const char* name = record->name;
  if (strcmp(name, kGameLibraryModule) == 0) {
    readGameId(core.gameId);
  } else if (strcmp(name, kImposeModule) == 0) {
    if ((core.pendingHooks & kPendingDisplayHook) != 0) hookDisplay(menuSettings().nid1);
    if ((core.pendingHooks & kPendingControllerHook) != 0) hookController(menuSettings().nid2);
  } else if (engineBound()) {
    // Once bound, later starts of a state module change nothing.
  } else if (strcmp(name, kEngineModule) == 0) {
    bindEngine();
  } else if (strcmp(name, kSleepPatchModule) == 0) {
    bindSleepPatch(record);
  } else if (strcmp(name, kSleepModeTestModule) == 0) {
    // The hook is tried only after the plug-in was patched. A negative result sets the pending
    // bit, which makes the impose driver's start try again.
    if (adaptSleepModeTest(record) == 0 && hookController(menuSettings().nid2) < 0) {
      core.pendingHooks |= kPendingControllerHook;
    }
  }
}

}  // namespace

int onMenuModuleStart(platform::ModuleRecord* record) {
  if (record != nullptr) onModuleNamed(record);
  const CodeAddress previous = menuState().core.previousStartHandler;
  // The earlier handler runs last, even for a null record, and its result becomes this one's.
  if (previous != 0) return static_cast<int>(platform::callCode(previous, record));
  return 0;
}

int onSysEvent(int event, char*, void*, int*) {
  if (static_cast<u32>(event) == platform::kEventResumed) menuState().core.resumeSeen = 1;
  return 0;
}

}  // namespace velmora
