// "ProcessSignals": keeps the wake alarm ahead of a requested suspend, ends a
// request whose suspend was cancelled, and after the resume tells the
// "InOutThread" what is to be done.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "stick/state_image.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {
namespace {

// The console wakes by itself this long after a suspend that a request
// started.
constexpr u64 kWakeAfterSeconds = 2;
// The hooked function runs after the last event, and the alarm must still be
// ahead when the console sleeps: room for the longest routine of a full
// capture on the console's CPU past the two seconds (bench/suspend: a
// snapshot of 36 MiB of data takes about 1.6 s of console time, with the
// phase-0 copies and the power-off a little more).
constexpr u64 kRoutineAllowanceTicks = 500'000;
// A tick counts microseconds. Adding to it here keeps sceRtcTickAddSeconds out
// of the imports: the resolvers remap that NID per version, on 6.20 to a
// routine no public list names.
constexpr u64 kTicksPerSecond = 1'000'000;

void setAlarmAhead(u64 ticks) {
  u64 now = 0;
  sceRtcGetCurrentTick(&now);
  u64 alarm = now + ticks;
  sceRtcSetAlarmTick(&alarm);
}

}  // namespace

int ProcessSignals(int event, char*, void*, int*) {
  EngineState& state = engineState();
  const u32 code = static_cast<u32>(event);
  if (code == platform::kEventSuspending) {
    // Sent on every round while something holds the suspend up (a game
    // keeping the volatile memory, a power lock, a busy Media Engine): an
    // alarm set only at the first round could pass before the console sleeps,
    // and nothing would wake it.
    if (state.alarmState == kAlarmWanted || state.alarmState == kAlarmFollowing) {
      setAlarmAhead(kWakeAfterSeconds * kTicksPerSecond);
      state.alarmState = kAlarmFollowing;
    }
  } else if (code == platform::kEventLastBeforeSleep) {
    if (state.alarmState == kAlarmFollowing) {
      setAlarmAhead(kWakeAfterSeconds * kTicksPerSecond + kRoutineAllowanceTicks);
      state.alarmState = kAlarmSet;
    }
  } else if (code == platform::kEventQueryCancelled) {
    // Another handler refused the suspend we asked for: no suspend and no
    // resume follow, so the request ends here and the hook is disarmed.
    if (state.alarmState == kAlarmWanted && state.requestKind != kRequestNone) {
      state.routineMissed = 1;
      sceKernelSignalSema(state.semaController, 1);
    }
  } else if (code == platform::kEventResumed) {
    state.shortcutLatch = 0;
    if (state.routineRan) {
      const auto* header = platform::toPointer<const StateImage>(kSnapshotArea);
      if (header->marker == suspend::kMarkerRestored) {
        // The restored memory still says a save was pending when the image was
        // taken; the image just loaded must not be written back.
        state.restoreSeen = 1;
        state.savePending = 0;
        UnassignFlash();
        AssignFlash();
      }
      state.routineRan = 0;
      sceKernelSignalSema(state.semaController, 1);
    } else if (state.alarmState == kAlarmSet && state.requestKind != kRequestNone) {
      // Our suspend came and went without the hooked function: the request
      // is over, and the "InOutThread" disarms the hook.
      state.routineMissed = 1;
      sceKernelSignalSema(state.semaController, 1);
    }
  }
  return 0;
}

}  // namespace ambervale
