// The Media Engine: the console's second CPU, with 4 MiB of memory of its own
// that the main CPU does not map. A game's audio and video decoding start it;
// from then on it works on its memory by itself (the model advances that work
// lazily, one step per kWorkStepUs of running time, from a counter kept in the
// Media Engine's memory itself, so that the work goes on from whatever memory
// it is given back).
//
// Across a suspend, only when it was started:
//   - at event 0x4005 it copies its memory to the top 4 MiB of the upper
//     memory (partition 11, 0x8BC00000, the save area the kernel names) and
//     halts: the image a save takes holds it there;
//   - at event 0x10005 it is rebooted from that copy.
// Busy with work it cannot break off (a scenario says until when), it answers
// 0x402 "busy" and so holds the suspend's phase-1 loop up.
// (On the first model, which has no upper memory, it keeps its memory over
// the suspend: where that console puts it is not modelled.)
// Whether it was started is kept in kernel memory, as the kernel keeps its
// driver's state there: after a restore it is the saved moment's.
#pragma once
#include <vector>

#include "model/memory/memory_layout.h"
#include "platform/types.h"

namespace model {

class Console;

class MediaEngine {
 public:
  static constexpr u32 kMemorySize = 0x00400000;
  static constexpr ConsoleAddress kSaveArea = layout::kExtraVshellPartition;
  static_assert(kMemorySize == layout::kExtraVshellPartitionSize);
  static constexpr u64 kWorkStepUs = 5000;

  explicit MediaEngine(Console& console);
  ~MediaEngine();
  MediaEngine(const MediaEngine&) = delete;
  MediaEngine& operator=(const MediaEngine&) = delete;

  // Loads its program and lets it run; a second start does nothing.
  void start();
  bool started();
  bool halted() const { return halted_; }
  // Its memory as of now (the work up to now done first).
  const std::vector<u8>& memory();
  // Work steps done since it was started, as its memory counts them.
  u32 workSteps();

  // Work it cannot break off until that clock time.
  void keepBusyUntil(u64 time);
  bool busy() const;

  // The suspend's two steps (its event handler calls them).
  void saveAndHalt();
  void reboot();

 private:
  void catchUp();
  bool hasSaveArea() const;

  Console& console_;
  ConsoleAddress startedWord_ = 0;
  std::vector<u8> memory_;
  u64 doneUntil_ = 0;
  bool halted_ = false;
  u64 busyUntil_ = 0;
};

}  // namespace model
