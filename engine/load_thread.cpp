// The "load_thread": carries a load request through the read of the state
// file to the suspend that restores it.
#include "engine/engine.h"
#include "engine/engine_state.h"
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
    state.loadPending = 1;
    sceKernelSignalSema(state.semaController, 1);
    sceKernelWaitSema(state.secondarySema, 1, nullptr);
    if (!state.loadImageAccepted) {
      // Never expand a file that failed its checks: an earlier load whose
      // suspend was refused must not restore these bytes either.
      u32* site = platform::toPointer<u32>(state.powerHookSite);
      if (site[0] == platform::mips::jumpTo(restoreEntryAddress())) {
        site[0] = state.savedHookWords[0];
        site[1] = state.savedHookWords[1];
        FlushCaches();
      }
      continue;
    }

    u32* hook = platform::toPointer<u32>(state.powerHookSite);
    hook[0] = platform::mips::jumpTo(restoreEntryAddress());
    hook[1] = platform::mips::kNop;
    FlushCaches();
    state.alarmState = kAlarmWanted;
    scePowerRequestSuspend();
  }
  return sceKernelExitDeleteThread(0);
}

}  // namespace ambervale
