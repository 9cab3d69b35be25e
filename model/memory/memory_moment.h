// What a state image captures — main memory and the top 4 MiB of the upper
// memory — kept at one moment, to compare with memory later. Tests and the
// demo take one at a snapshot and compare right after the restore.
//
// The comparison passes over the bytes the hooked power-service call itself
// writes after the snapshot or the restore: the power service thread's stack,
// and the frames at the top of the emulated stack the call runs on.
#pragma once
#include <vector>

#include "platform/types.h"

namespace model {

class Console;

class MemoryMoment {
 public:
  void capture(Console& console);
  bool taken() const { return !main_.empty(); }
  // The first address whose byte differs from the moment, or 0 when memory
  // is as it was.
  ConsoleAddress firstDifference(Console& console) const;

 private:
  std::vector<u8> main_;
  std::vector<u8> upper_;
};

}  // namespace model
