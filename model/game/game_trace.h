// What a game did, frame by frame, to tell two runs from the same moment
// apart: per frame, a digest of main memory, the picture on screen and the
// list of threads with their states. A load is right when the frames after it
// are the frames after the save that made the state.
//
// A few words of memory follow something other than the game's own run (the
// engine's record of whether it saved or loaded, the clock): each is masked
// by address with the reason, and is zero in every digest. Thread waits are
// compared without their end time, which is the clock's.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

namespace model {

class Console;

struct MaskedRange {
  ConsoleAddress address;
  u32 bytes;
  std::string reason;
};

// A thread whose state may differ, with the reason; it is left out of the list.
struct MaskedThread {
  std::string name;
  std::string reason;
};

struct TraceMasks {
  std::vector<MaskedRange> words;
  std::vector<MaskedThread> threads;
};

struct TracedThread {
  std::string name;
  s32 priority;
  u32 status;
  std::string waitingOn;  // without " until ... us"
  s32 wakeupCount;
  bool operator==(const TracedThread&) const = default;
};

struct TracedFrame {
  u32 frame = 0;  // the game's own count
  u64 memoryDigest = 0;
  ConsoleAddress shownBuffer = 0;
  u64 shownDigest = 0;
  std::vector<TracedThread> threads;
  std::vector<u64> pageDigests;  // one per kTracePageBytes of main memory
};

inline constexpr u32 kTracePageBytes = 0x1000;

class GameTrace {
 public:
  // The masks are asked for at each record: some lie where the record finds them.
  using Masks = std::function<TraceMasks(Console&)>;
  explicit GameTrace(Masks masks);

  // Records the console as it is now as the game's frame `frame`.
  void record(Console& console, u32 frame);
  const std::vector<TracedFrame>& frames() const { return frames_; }
  // Main memory (masked) as it was at the record `index`, one page of it.
  std::vector<u8> pageAt(std::size_t index, u32 page) const;

 private:
  Masks masks_;
  std::vector<TracedFrame> frames_;
  // Each record keeps the pages that changed since the one before (the
  // first keeps all of them), so that a difference can be named by word.
  std::vector<std::map<u32, std::vector<u8>>> pages_;
};

// The first difference of `later` from `first`, frame by frame in `first`'s
// order, as one paragraph naming the frame and the first differing word, the
// picture or the thread; empty when every frame of `first` is in `later` and
// equal. Frames of `later` beyond `first`'s last are not compared.
// `describe` names an address (the module or block it lies in).
std::string firstTraceDifference(const GameTrace& first, const GameTrace& later,
                                 const std::function<std::string(ConsoleAddress)>& describe);

}  // namespace model
