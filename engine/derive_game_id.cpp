// The one difference between the two builds of the engine: where a disc
// game's identifier is read from.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {

void DeriveGameId() {
  EngineState& state = engineState();
  switch (state.init.bootFrom) {
    case platform::kBootFromDisc:
#if defined(AMBERVALE_GAME_ID_FROM_UMD_DATA)
      deriveGameIdFromUmdData(state.gameId);
#else
      deriveGameIdFromVolumeDescriptor(state.gameId);
#endif
      break;
    case platform::kBootFromMemoryStick:
      deriveGameIdFromBootPath(state.gameId);
      break;
    default:
      break;
  }
  sanitizeGameId(state.gameId);
}

}  // namespace ambervale
