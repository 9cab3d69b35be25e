// The "load_thread": carries a load request through the check and read of the
// state file to the suspend that restores it.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/request_slot.h"
#include "engine/staging.h"
#include "stick/state_outcome.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/mips.h"

namespace ambervale {

// Every snapshot is taken while this thread sleeps at the top of its loop, so
// after a restore it is asleep there again, ready for the next request. A load
// that is refused, or whose suspend is refused, comes back there too.
int loadThread(SceSize, void*) {
  EngineState& state = engineState();
  for (;;) {
    sceKernelSleepThread();
    if (state.shuttingDown) break;
    state.loadImageAccepted = 0;
    state.loadRefusal = kOutcomeDamagedStateFile;
    state.loadPending = 1;
    sceKernelSignalSema(state.semaController, 1);
    sceKernelWaitSema(state.secondarySema, 1, nullptr);
    if (!state.loadImageAccepted) {
      // Never expand a file that failed its checks.
      releaseStaging();
      finishRequest(state.loadRefusal);
      continue;
    }

    u32* hook = platform::toPointer<u32>(state.powerHookSite);
    hook[0] = platform::mips::jumpTo(restoreEntryAddress());
    hook[1] = platform::mips::kNop;
    FlushCaches();
    state.alarmState = kAlarmWanted;
    if (scePowerRequestSuspend() < 0) {
      // Left armed, the player's own next suspend would restore this image
      // long after the request was given up.
      state.alarmState = kAlarmIdle;
      restoreHookWords();
      releaseStaging();
      finishRequest(kOutcomeSuspendRefused);
    }
  }
  return sceKernelExitDeleteThread(0);
}

}  // namespace ambervale
