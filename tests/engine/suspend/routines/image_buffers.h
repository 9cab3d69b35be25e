// Ordinary host buffers standing in for the memory the suspend-time routines
// work on: the snapshot area, the two captured ranges and a record elsewhere,
// each at the console address it would have, with canaries past every end.
#pragma once
#include <cstring>
#include <vector>

#include "engine/suspend/image_memory.h"
#include "platform/types.h"

namespace routines_test {

inline constexpr u8 kCanary = 0xc5;
inline constexpr u32 kCanaryBytes = 64;

// One range of simulated memory at a console address.
struct Region {
  ConsoleAddress address = 0;
  std::vector<u32> words;  // u32 so the header and record are word-aligned
  u32 length = 0;

  void reset(ConsoleAddress at, u32 bytes, u8 fill) {
    address = at;
    length = bytes;
    words.assign((bytes + kCanaryBytes + 3) / 4, 0);
    std::memset(data(), fill, bytes);
    std::memset(data() + bytes, kCanary, kCanaryBytes);
  }
  u8* data() { return reinterpret_cast<u8*>(words.data()); }
  bool holds(ConsoleAddress at) const { return at >= address && at - address < length; }
  bool canaryIntact() {
    for (u32 i = 0; i < kCanaryBytes; ++i) {
      if (data()[length + i] != kCanary) {
        return false;
      }
    }
    return true;
  }
};

// The memory of one test. Only one exists at a time: recordAt is a plain
// function, as on the console.
class ImageBuffers {
 public:
  static constexpr ConsoleAddress kArea = 0x8a000000;
  static constexpr ConsoleAddress kBlock1 = 0x88000000;
  static constexpr ConsoleAddress kBlock2 = 0x8bc00000;
  // A record outside both captured ranges (they are small here).
  static constexpr ConsoleAddress kRecordRegion = 0x88f00000;

  ImageBuffers(u32 block1Length, u32 block2Length, u32 imageLimit) {
    area.reset(kArea, imageLimit, 0xaa);
    block1.reset(kBlock1, block1Length, 0);
    block2.reset(kBlock2, block2Length, 0);
    record.reset(kRecordRegion, 0x1000, 0);
    current_ = this;
  }
  ~ImageBuffers() { current_ = nullptr; }

  ambervale::suspend::ImageMemory memory() {
    return {
        .image = header(),
        .imageLimit = area.length,
        .block1Range = block1.data(),
        .block1RangeLength = block1.length,
        .block2Range = block2.data(),
        .block2RangeLength = block2.length,
        .recordAt = &recordAt,
    };
  }
  ambervale::suspend::ImageHeader* header() {
    return reinterpret_cast<ambervale::suspend::ImageHeader*>(area.data());
  }
  u8* imageBytes() { return area.data(); }
  bool canariesIntact() {
    return area.canaryIntact() && block1.canaryIntact() && block2.canaryIntact() &&
           record.canaryIntact();
  }

  Region area;
  Region block1;
  Region block2;
  Region record;

 private:
  static u32* recordAt(ConsoleAddress address) {
    for (Region* region : {&current_->block1, &current_->block2, &current_->record}) {
      if (region->holds(address) && region->holds(address + ambervale::suspend::kSavedRecordBytes - 1)) {
        return reinterpret_cast<u32*>(region->data() + (address - region->address));
      }
    }
    return nullptr;
  }
  static inline ImageBuffers* current_ = nullptr;
};

}  // namespace routines_test
