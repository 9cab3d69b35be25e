// scePower_driver, sceSysEventForKernel and sceRtc_driver as the modules call
// them, carried out by the console's power service.
#include "model/config.h"
#include "model/console.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler_errors.h"
#include "platform/kernel.h"

namespace {

// The console is looked up on each call rather than kept, so a call reaches the console that is
// current at that moment.
model::Power& power() { return model::Console::current().power(); }
const model::ConsoleConfig& config() { return model::Console::current().config(); }

}  // namespace

extern "C" {

s32 scePowerRequestSuspend() { return power().requestSuspend(); }

s32 scePowerRequestStandby() { return power().requestStandby(); }

s32 scePowerGetBatteryLifeTime() { return config().batteryLifeMinutes; }

s32 scePowerGetBatteryLifePercent() { return config().batteryPercent; }

s32 scePowerGetBatteryChargingStatus() { return config().batteryCharging; }

s32 sceKernelRegisterSysEventHandler(platform::SysEventHandler* handler) {
  return power().registerHandler(handler);
}

s32 sceRtcGetCurrentTick(u64* tick) {
  // The pointer is checked first, so a null one returns the error without the power service being
  // asked.
  if (tick == nullptr) return model::error::kClockNullPointer;
  *tick = power().currentTick();
  return 0;
}

s32 sceRtcTickAddSeconds(u64* result, const u64* tick, u64 seconds) {
  // Both pointers are checked before either is used. The sum is unsigned 64-bit arithmetic and
  // wraps on overflow.
  if (result == nullptr || tick == nullptr) return model::error::kClockNullPointer;
  *result = *tick + seconds * model::kTicksPerSecond;
  return 0;
}

// The pointer is handed on as it came, null included, so setAlarm decides what it means.
s32 sceRtcSetAlarmTick(const u64* tick) { return power().setAlarm(tick); }

}  // extern "C"
