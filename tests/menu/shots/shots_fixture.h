// A booted console with the menu's state folder, a frame buffer in video
// memory (rows 512 pixels apart) and helpers to paint it, to run code on a
// simulated thread (the capture waits for the vertical blank) and to read
// files back from the memory stick.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "menu/core/menu_state.h"
#include "menu/shots/bmp_format.h"
#include "model/config.h"
#include "model/console.h"
#include "model/devices/display.h"
#include "model/io/io.h"
#include "model/kernel/partitions.h"
#include "model/kernel/scheduler.h"
#include "platform/address.h"
#include "platform/init_values.h"
#include "platform/kernel.h"
#include "platform/memory_map.h"

namespace shots_test {

inline constexpr char kStateDir[] = "ms0:/PSP/SAVESTATE";
inline constexpr char kShotPath[] = "ms0:/PSP/SAVESTATE/ABCD12345_u.bmp";
inline constexpr s32 kAllFormats[] = {0, 1, 2, 3};
inline constexpr u32 kRowPixels = 512;
inline constexpr u32 kScreenWidth = 480;
inline constexpr u32 kScreenHeight = 272;

class ShotsTest : public ::testing::Test {
 protected:
  explicit ShotsTest(model::ConsoleConfig config = {}) : console(std::move(config)) {
    std::strcpy(velmora::menuState().core.stateDir, kStateDir);
    std::strcpy(velmora::menuState().core.gameId, "ABCD12345");
    platform::readInitValues(velmora::menuState().core.init);  // as the start entry keeps them
    sceIoMkdir(kStateDir, 0777);
  }

  // The frame the display shows: `format` at `top`, 512 pixels a row.
  void showFrame(s32 format, ConsoleAddress top = platform::kVideoMemory) {
    frameTop = top;
    frameFormat = format;
    ASSERT_EQ(console.display().setFrameBuffer(0, top, static_cast<s32>(kRowPixels), format, 1), 0);
  }
  u32 bytesPerPixel() const { return frameFormat == 3 ? 4 : 2; }
  void setPixel(u32 x, u32 y, u32 value) {
    const ConsoleAddress at = frameTop + (y * kRowPixels + x) * bytesPerPixel();
    if (bytesPerPixel() == 4) {
      *platform::toPointer<u32>(at) = value;
    } else {
      *platform::toPointer<u16>(at) = static_cast<u16>(value);
    }
  }
  u32 pixel(u32 x, u32 y) const {
    const ConsoleAddress at = frameTop + (y * kRowPixels + x) * bytesPerPixel();
    return bytesPerPixel() == 4 ? *platform::toPointer<u32>(at) : *platform::toPointer<u16>(at);
  }
  // Every pixel of the frame, the ones past the visible width too.
  void paint(const std::function<u32(u32, u32)>& value) {
    for (u32 y = 0; y < kScreenHeight; ++y) {
      for (u32 x = 0; x < kRowPixels; ++x) setPixel(x, y, value(x, y));
    }
  }
  // A pattern in which nearly every pixel differs from its neighbours.
  static u32 pattern(u32 x, u32 y) { return (x * 2654435761u) ^ (y * 40503u) ^ 0x5A5AC3C3u; }

  // Runs `body` on a simulated thread until it returns.
  s32 onThread(const std::function<s32()>& body) {
    s32 result = 0;
    bool done = false;
    const SceUID thread = console.scheduler().createThread("shots_test", 0x20, 0, [&] {
      result = body();
      done = true;
      return 0;
    });
    console.scheduler().startThread(thread);
    EXPECT_TRUE(console.runUntil([&] { return done; }, 1'000'000));
    return result;
  }

  // The memory stick's file, or nothing when it does not exist.
  std::optional<std::vector<u8>> file(const std::string& consolePath) {
    const auto host = console.io().hostPathOf(consolePath);
    if (!host) return std::nullopt;
    std::ifstream in(*host, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
  }
  void writeFile(const std::string& consolePath, const std::vector<u8>& bytes) {
    const SceUID fd = sceIoOpen(consolePath.c_str(), 0x0602, 0777);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(sceIoWrite(fd, bytes.data(), static_cast<SceSize>(bytes.size())), static_cast<s32>(bytes.size()));
    sceIoClose(fd);
  }

  // Image blocks in use under the allocator's name.
  usize shotBlocks() {
    usize count = 0;
    for (const model::BlockInfo& b : console.partitions().blocks()) count += b.name == "shot_blk";
    return count;
  }
  void exhaustPartitions() {
    console.partitions().exhaust(model::kPartitionExtra);
    console.partitions().exhaust(model::kPartitionKernel);
  }

  model::Console console;
  ConsoleAddress frameTop = platform::kVideoMemory;
  s32 frameFormat = 3;
};

// The BMP bytes of pixel (x, y) of the screen: blue, green, red.
inline usize bmpOffsetOf(u32 x, u32 y) {
  return velmora::bmp::kHeaderBytes + (kScreenHeight - 1 - y) * velmora::bmp::kShotRowBytes + x * 3;
}

}  // namespace shots_test
