// The scripted controller and sceCtrl_driver.
#include "model/devices/controller.h"

#include <limits>

#include "model/console.h"
#include "model/kernel/scheduler.h"
#include "model/kernel/scheduler_errors.h"
#include "platform/kernel.h"

namespace model {

Controller::Controller(Console& console) : console_(console) {}

Controller::~Controller() = default;

void Controller::setButtons(u32 buttons) { held_ = buttons; }

void Controller::press(u32 buttons, u64 atTimeUs, u64 durationUs) {
  // The end is clamped to the largest u64 because a wrapped sum could lie before the start, and
  // the press would then never match. The test subtracts instead of adding so that it cannot
  // overflow itself: with atTimeUs 100, a duration above max - 100 gives until = max.
  const u64 until = durationUs > std::numeric_limits<u64>::max() - atTimeUs
                        ? std::numeric_limits<u64>::max()
                        : atTimeUs + durationUs;
  presses_.push_back({buttons, atTimeUs, until});
}

void Controller::clearPresses() { presses_.clear(); }

u32 Controller::buttonsAt(u64 time) const {
  u32 buttons = held_;
  for (const Press& p : presses_) {
    // The end is exclusive: a press at 100 lasting 50 counts from 100 to 149, and one of zero
    // length never counts. Overlapping presses merge through the OR.
    if (time >= p.from && time < p.until) buttons |= p.buttons;
  }
  return buttons;
}

u32 Controller::buttons() const { return buttonsAt(console_.scheduler().now()); }

s32 Controller::peekBufferPositive(platform::CtrlData* records, s32 count) {
  if (records == nullptr) return error::kInvalidPointer;
  if (count < 1 || count > kMaxControllerRecords) return error::kInvalidRecordCount;
  // One reading of the clock serves both the stamp and the buttons, so they describe the same
  // moment.
  const u64 now = console_.scheduler().now();
  platform::CtrlData record{};
  record.timeStamp = static_cast<u32>(now);
  record.buttons = buttonsAt(now);
  record.analogX = kStickCentre;
  record.analogY = kStickCentre;
  for (s32 i = 0; i < count; ++i) records[i] = record;
  ++reads_;
  return count;
}

}  // namespace model

extern "C" {

s32 sceCtrlPeekBufferPositive(platform::CtrlData* records, s32 count) {
  return model::Console::current().controller().peekBufferPositive(records, count);
}

}  // extern "C"
