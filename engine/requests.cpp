// The save and load requests behind pspLsSaveState and pspLsLoadState. Both
// only start their request: every file is touched later, on the engine's own
// threads, and the outcome reaches the caller through pspLsGetLastResult.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/request_slot.h"
#include "engine/staging.h"
#include "engine/state_files.h"
#include "stick/state_outcome.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/mips.h"

namespace ambervale {

void restoreHookWords() {
  EngineState& state = engineState();
  u32* hook = platform::toPointer<u32>(state.powerHookSite);
  hook[0] = state.savedHookWords[0];
  hook[1] = state.savedHookWords[1];
  FlushCaches();
}

int requestSave(int slot, int global) {
  EngineState& state = engineState();
  if (!state.hooksInstalled) return kOutcomeNotReady;
  if (!takeRequestSlot(kRequestSave)) return kOutcomeBusy;
  if (!buildStatePath(slot, global)) {
    finishRequest(kOutcomeNotReady);
    return kOutcomeNotReady;
  }
  // Nothing is armed unless the image has room clear of every other user of
  // the upper memory.
  const s32 staged = prepareStaging(StagingOperation::kSave, 0);
  if (staged < 0) {
    finishRequest(staged);
    return staged;
  }
  state.savePending = 1;
  u32* hook = platform::toPointer<u32>(state.powerHookSite);
  hook[0] = platform::mips::jumpTo(saveTrampolineAddress());
  hook[1] = platform::mips::kNop;
  FlushCaches();
  state.alarmState = kAlarmWanted;
  const int result = scePowerRequestSuspend();
  if (result < 0) {
    // Left armed, the next suspend of any origin (the player's own) would
    // take a snapshot nobody asked for any more.
    state.savePending = 0;
    state.alarmState = kAlarmIdle;
    restoreHookWords();
    releaseStaging();
    finishRequest(kOutcomeSuspendRefused);
  }
  return result;
}

int requestLoad(int slot, int global) {
  EngineState& state = engineState();
  if (!state.hooksInstalled) return kOutcomeNotReady;
  if (!takeRequestSlot(kRequestLoad)) return kOutcomeBusy;
  if (!buildStatePath(slot, global)) {
    finishRequest(kOutcomeNotReady);
    return kOutcomeNotReady;
  }
  // The file is checked and read by the "InOutThread": the caller may be the
  // impose driver's controller read, which must not wait for the stick.
  const int woken = sceKernelWakeupThread(state.loadThread);
  if (woken < 0) finishRequest(kOutcomeNotReady);
  return woken;
}

}  // namespace ambervale
