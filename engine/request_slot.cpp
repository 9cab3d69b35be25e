// One request at a time: a save or load takes the request slot and keeps it
// until its outcome is known; a request made meanwhile is refused and never
// touches the one under way (its StatePath above all).
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/request_slot.h"
#include "stick/state_outcome.h"
#include "platform/kernel.h"

namespace ambervale {
namespace {

// A time-out of 0 makes the wait a poll: a request never blocks its caller.
constexpr SceUInt kPoll = 0;

}  // namespace

bool takeRequestSlot(u32 kind) {
  EngineState& state = engineState();
  SceUInt timeout = kPoll;
  if (sceKernelWaitSema(state.requestSema, 1, &timeout) < 0) return false;
  state.requestKind = kind;
  state.lastResult = kOutcomePending;
  return true;
}

void finishRequest(s32 outcome) {
  EngineState& state = engineState();
  if (state.requestKind == kRequestNone) return;
  state.requestKind = kRequestNone;
  state.lastResult = outcome;
  // A refusal brings no resume to clear the shortcut latch: it holds only
  // while the buttons stay down.
  if (outcome < 0 && state.shortcutLatch == kLatchedUntilResume) state.shortcutLatch = kLatchedUntilRelease;
  sceKernelSignalSema(state.requestSema, 1);
}

int pspLsGetLastResult() { return engineState().lastResult; }

}  // namespace ambervale
