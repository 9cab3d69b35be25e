// A booted console with a 480 x 272 target in video memory (rows 512 pixels
// apart), and the image memory the drawing layer asks for.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "menu/core/menu_state.h"
#include "menu/ui/draw_target.h"
#include "model/console.h"
#include "platform/address.h"
#include "platform/memory_map.h"

namespace ui_test {

inline constexpr s32 kWidth = 480;
inline constexpr s32 kHeight = 272;
inline constexpr s32 kBufferWidth = 512;
inline constexpr s32 kAllFormats[] = {0, 1, 2, 3};

// The test's stand-in for the image-memory allocator: blocks from the user
// partition, aligned to 64, handed out while `available`; every call recorded.
struct ShotBlocks {
  bool available = true;
  u32 next = 0;
  SceUID nextId = 0;
  std::vector<u32> allocatedSizes;
  std::vector<SceUID> freedIds;
  void reset() { *this = ShotBlocks{}; }
};
ShotBlocks& shotBlocks();

class UiTest : public ::testing::Test {
 protected:
  UiTest() { shotBlocks().reset(); }

  void useFormat(s32 format, s32 bufferWidth = kBufferWidth) {
    velmora::menuState().ui.drawTarget = {kWidth, kHeight, bufferWidth, format,
                                          platform::kVideoMemory};
  }
  s32 format() const { return velmora::menuState().ui.drawTarget.pixelFormat; }
  u32 bytes() const { return velmora::bytesPerPixel(format()); }

  u32 pixel(s32 x, s32 y) const {
    const auto& t = velmora::menuState().ui.drawTarget;
    const ConsoleAddress at = t.topAddr + (static_cast<u32>(y * t.bufferWidth + x)) * bytes();
    return bytes() == 4 ? *platform::toPointer<u32>(at) : *platform::toPointer<u16>(at);
  }
  void setPixel(s32 x, s32 y, u32 value) {
    const auto& t = velmora::menuState().ui.drawTarget;
    const ConsoleAddress at = t.topAddr + (static_cast<u32>(y * t.bufferWidth + x)) * bytes();
    if (bytes() == 4) {
      *platform::toPointer<u32>(at) = value;
    } else {
      *platform::toPointer<u16>(at) = static_cast<u16>(value);
    }
  }
  // Every pixel of every row, including the ones past the visible width.
  void fillFrame(u32 value) {
    for (s32 y = 0; y < kHeight; ++y) {
      for (s32 x = 0; x < kBufferWidth; ++x) setPixel(x, y, value);
    }
  }
  // A pattern in which nearly every pixel differs from its neighbours.
  void fillPattern() {
    for (s32 y = 0; y < kHeight; ++y) {
      for (s32 x = 0; x < kBufferWidth; ++x) setPixel(x, y, static_cast<u32>(x * 31 + y * 977 + 0x5A5A1234));
    }
  }
  std::vector<u8> frameBytes() const {
    const u8* top = platform::toPointer<u8>(platform::kVideoMemory);
    return {top, top + kBufferWidth * kHeight * 4};
  }

  model::Console console;
};

}  // namespace ui_test
