// The battery line of the mode screen: what is left and how it is fed.
#pragma once
#include "platform/types.h"

namespace velmora {

// scePowerGetBatteryChargingStatus: 0 running on the battery, 1 charging;
// anything else means there is no battery to speak of.
inline constexpr s32 kBatteryDischarging = 0;
inline constexpr s32 kBatteryCharging = 1;
// Less than an hour left deserves the warning colour.
inline constexpr s32 kLowBatteryMinutes = 60;
// Room for the longest line, " Non-Battery" or "-2147483648% (...)".
inline constexpr u32 kBatteryLineBytes = 40;

// Writes the line for the power service's three answers into `text`
// (kBatteryLineBytes): " 80% (02:05)" with the hours and minutes left, or
// "(--:--)" when the time is unknown or the battery charges, or
// " Non-Battery". True when it is to be shown as a warning: less than an
// hour left (an unknown time included), charging, or no battery.
bool formatBatteryLine(char* text, s32 lifeTimeMinutes, s32 percent, s32 chargingStatus);

// Asks the power service and shows the line as a notice or a warning at (x, y).
void drawBatteryLine(s32 x, s32 y);

}  // namespace velmora
