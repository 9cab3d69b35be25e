/*
 * Turns the power service's readings into a short text and draws it in one of two styles.
 * drawBatteryLine gathers the readings and gives up at the first one not offered;
 * formatBatteryLine then writes the text, and its result picks the warning or the notice.
 */
#include "menu/ui/battery_line.h"

#include "menu/ui/text.h"
#include "menu/ui/text_boxes.h"
#include "platform/optional_imports.h"

namespace velmora {
namespace {

constexpr s32 kMinutesPerHour = 60;

}  // namespace

bool formatBatteryLine(char* text, s32 lifeTimeMinutes, s32 percent, s32 chargingStatus) {
  switch (chargingStatus) {
    case kBatteryDischarging:
      if (lifeTimeMinutes < 0) {
        formatTo(text, kBatteryLineBytes, "%3d%% (--:--)", percent);
      } else {
        // 125 minutes give 125 / 60 = 2 and 125 % 60 = 5, shown as 02:05.
        formatTo(text, kBatteryLineBytes, "%3d%% (%02d:%02d)", percent, lifeTimeMinutes / kMinutesPerHour,
                 lifeTimeMinutes % kMinutesPerHour);
      }
      // The limit itself is no warning: 59 warns, 60 does not.
      return lifeTimeMinutes < kLowBatteryMinutes;
    case kBatteryCharging:
      formatTo(text, kBatteryLineBytes, "%3d%% (--:--)", percent);
      return true;
    default:
      formatTo(text, kBatteryLineBytes, " Non-Battery");
      return true;
  }
}

void drawBatteryLine(s32 x, s32 y) {
  s32 lifeTime = 0;
  s32 percent = 0;
  s32 status = 0;
  // A firmware that offers none of the three leaves the line out.
  if (!platform::batteryLifeTime(&lifeTime) || !platform::batteryLifePercent(&percent) ||
      !platform::batteryChargingStatus(&status)) {
    return;
  }
  char text[kBatteryLineBytes];
  if (formatBatteryLine(text, lifeTime, percent, status)) {
    showWarning(x, y, text);
  } else {
    showNotice(x, y, text);
  }
}

}  // namespace velmora
