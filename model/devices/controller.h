// The controller: the buttons a scenario holds, as sceCtrlPeekBufferPositive
// reports them at the current virtual time.
#pragma once
#include <vector>

#include "platform/records.h"
#include "platform/types.h"

namespace model {

class Console;

// The analogue stick at rest.
inline constexpr u8 kStickCentre = 0x80;
// The most records one read fills.
inline constexpr s32 kMaxControllerRecords = 64;

class Controller {
 public:
  explicit Controller(Console& console);
  ~Controller();

  // Buttons held from now on, until set again.
  void setButtons(u32 buttons);
  // Buttons held in addition over [atTimeUs, atTimeUs + durationUs) of the
  // virtual clock; presses may overlap.
  void press(u32 buttons, u64 atTimeUs, u64 durationUs);
  void clearPresses();
  u32 buttonsAt(u64 time) const;
  u32 buttons() const;

  // sceCtrlPeekBufferPositive: `count` records with the time stamp (the low
  // 32 bits of the clock) and the buttons of now; returns count.
  s32 peekBufferPositive(platform::CtrlData* records, s32 count);
  u32 reads() const { return reads_; }

 private:
  struct Press {
    u32 buttons;
    u64 from;
    u64 until;
  };
  Console& console_;
  u32 held_ = 0;
  std::vector<Press> presses_;
  u32 reads_ = 0;
};

}  // namespace model
