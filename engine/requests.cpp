// The save and load requests behind pspLsSaveState and pspLsLoadState.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/state_files.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/mips.h"

namespace ambervale {
namespace {

// Kernel-style results of a refused request.
constexpr s32 kNotReady = static_cast<s32>(0x80020001);

}  // namespace

int requestSave(int slot, int global) {
  EngineState& state = engineState();
  // setupThread sets this flag last, so past this line the hook site and its saved words are
  // valid; earlier, powerHookSite may still be 0.
  if (!state.hooksInstalled) return kNotReady;
  if (!buildStatePath(slot, global)) return kNotReady;
  state.savePending = 1;
  u32* hook = platform::toPointer<u32>(state.powerHookSite);
  hook[0] = platform::mips::jumpTo(saveTrampolineAddress());
  // The word after a MIPS jump runs before the jump lands, so it must be a nop.
  hook[1] = platform::mips::kNop;
  FlushCaches();
  state.alarmState = kAlarmWanted;
  return scePowerRequestSuspend();
}

int requestLoad(int slot, int global) {
  EngineState& state = engineState();
  if (!state.hooksInstalled) return kNotReady;
  if (!buildStatePath(slot, global)) return kNotReady;
  // Checked before the load thread is woken, so a refusal leaves the power service's code
  // untouched.
  const s32 check = checkStateFileBeforeLoad(state.statePath);
  if (check < 0) return check;
  // Success only means the thread was woken; the file is read later, from statePath.
  return sceKernelWakeupThread(state.loadThread);
}

}  // namespace ambervale
