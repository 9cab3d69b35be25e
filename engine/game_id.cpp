// The game identifier that names a game's own slots is taken again when the
// game's "sceKernelLibrary" starts (the rule: stick/game_id_rule.h).
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "platform/address.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace ambervale {
namespace {

constexpr char kGameLibraryModule[] = "sceKernelLibrary";

}  // namespace

int OnModuleStart(platform::ModuleRecord* record) {
  EngineState& state = engineState();
  if (record != nullptr && strcmp(record->name, kGameLibraryModule) == 0) DeriveGameId();
  if (state.previousStartHandler != 0) {
    return static_cast<int>(platform::callCode(state.previousStartHandler, record));
  }
  return 0;
}

}  // namespace ambervale
