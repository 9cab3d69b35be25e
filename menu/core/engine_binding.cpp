// Binding a state module: the engine, or the outside "sleep_patch".
#include "engine/library_nids.h"
#include "menu/core/code_patching.h"
#include "menu/core/hooks.h"
#include "menu/core/menu_start.h"
#include "menu/core/menu_state.h"
#include "menu/core/state_calls.h"
#include "platform/address.h"

namespace velmora {
namespace {

constexpr char kEngineModule[] = "Ambervale";
constexpr char kSleepPatchModule[] = "sleep_patch";
// Where "sleep_patch" keeps its controller hook when it does not export it.
constexpr u32 kSleepPatchHookOffset = 0x9A0;

// Binds the module's two library entries and redirects its exported
// controller hook; false when that export is missing.
bool bindLibrary(const char* moduleName) {
  CoreState& core = menuState().core;
  const CodeAddress peek = findExportByNid(moduleName, ambervale::kLibraryName, ambervale::kNidPeekButtons);
  if (peek != 0) writeJumpPatch(peek, platform::codeAddressOf<&controllerHook>());
  core.binding.saveState = findExportByNid(moduleName, ambervale::kLibraryName, ambervale::kNidSaveState);
  core.binding.loadState = findExportByNid(moduleName, ambervale::kLibraryName, ambervale::kNidLoadState);
  core.binding.lastResult = findExportByNid(moduleName, ambervale::kLibraryName, ambervale::kNidGetLastResult);
  return peek != 0;
}

}  // namespace

s32 bindEngine() {
  if (bindLibrary(kEngineModule)) flushPatchedCode();
  return engineBound() ? 0 : -1;
}

s32 bindSleepPatch(platform::ModuleRecord* record) {
  if (!bindLibrary(kSleepPatchModule) && record != nullptr &&
      record->textSize >= kSleepPatchHookOffset + 8) {
    writeJumpPatch(record->textAddress + kSleepPatchHookOffset, platform::codeAddressOf<&controllerHook>());
  }
  flushPatchedCode();
  return engineBound() ? 0 : -1;
}

}  // namespace velmora
