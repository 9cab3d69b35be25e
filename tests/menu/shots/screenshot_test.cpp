#include <gtest/gtest.h>

#include <array>

#include "menu/shots/bmp_format.h"
#include "menu/shots/image_memory.h"
#include "menu/shots/screenshot.h"
#include "model/io/io.h"
#include "tests/menu/shots/shots_fixture.h"

namespace shots_test {
namespace {

using namespace velmora;
using model::IoCall;
using model::IoFault;

// The 54 header bytes every screenshot starts with.
constexpr std::array<u8, 54> kHeader = {
    'B', 'M', 0x36, 0xFA, 0x05, 0x00,  // file size 391734
    0, 0, 0, 0,                        // reserved
    54, 0, 0, 0,                       // pixels from offset 54
    40, 0, 0, 0,                       // information header size
    0xE0, 0x01, 0, 0,                  // width 480
    0x10, 0x01, 0, 0,                  // height 272, bottom-up
    1, 0,                              // planes
    24, 0,                             // bits per pixel
    0, 0, 0, 0,                        // no compression
    0x00, 0xFA, 0x05, 0x00,            // pixel data 391680
    0x12, 0x0B, 0, 0,                  // 2834 pixels a metre
    0x12, 0x0B, 0, 0,                  //
    0, 0, 0, 0,                        // colours used
    0, 0, 0, 0,                        // important colours
};

class Screenshot : public ShotsTest {
 protected:
  // writeScreenshotBmp of the frame shown, with a block from the allocator
  // that first holds `stale` in every byte.
  s32 writeShown(u8 stale = 0xCD, s32 format = -1) {
    SceUID id = -1;
    u8* block = static_cast<u8*>(allocShotBlock(bmp::kShotFileBytes, &id));
    EXPECT_NE(block, nullptr);
    if (block == nullptr) return -100;
    std::memset(block, stale, bmp::kShotFileBytes);
    const s32 result = writeScreenshotBmp(frameTop, block, format < 0 ? frameFormat : format, kShotPath);
    freeShotBlock(id);
    return result;
  }
  std::vector<u8> shot() {
    auto bytes = file(kShotPath);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<u8>{});
  }
  std::array<u8, 3> bgrAt(const std::vector<u8>& bytes, u32 x, u32 y) {
    const usize at = bmpOffsetOf(x, y);
    return {bytes[at], bytes[at + 1], bytes[at + 2]};
  }
};

TEST_F(Screenshot, HasTheExactHeaderAndSizeInEveryFormat) {
  for (s32 format : {0, 1, 2, 3, 7}) {
    showFrame(format < 4 ? format : 3);
    ASSERT_EQ(writeShown(0xCD, format), 0);
    const std::vector<u8> bytes = shot();
    ASSERT_EQ(bytes.size(), 391734u) << format;
    EXPECT_TRUE(std::equal(kHeader.begin(), kHeader.end(), bytes.begin())) << format;
  }
}

struct PixelCase {
  s32 format;
  u32 value;
  std::array<u8, 3> bgr;
};

TEST_F(Screenshot, WidensEachChannelByShifting) {
  const PixelCase cases[] = {
      {3, 0xFF102030, {0x10, 0x20, 0x30}},  // bytes 0x30 0x20 0x10 0xFF: red, green, blue, alpha
      {3, 0x00FFFFFF, {255, 255, 255}},
      {0, 0xFFFF, {248, 252, 248}},
      {0, 0x001F, {0, 0, 248}},
      {0, 0x07E0, {0, 252, 0}},
      {0, 0xF800, {248, 0, 0}},
      {1, 0x7FFF, {248, 248, 248}},
      {1, 0x801F, {0, 0, 248}},  // alpha dropped
      {1, 0x03E0, {0, 248, 0}},
      {1, 0x7C00, {248, 0, 0}},
      {2, 0x0FFF, {240, 240, 240}},
      {2, 0xF00F, {0, 0, 240}},
      {2, 0x00F0, {0, 240, 0}},
      {2, 0x0F00, {240, 0, 0}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << std::hex << c.value);
    showFrame(c.format);
    paint([](u32, u32) { return 0u; });
    setPixel(0, 271, c.value);  // the bottom row comes first
    ASSERT_EQ(writeShown(), 0);
    const std::vector<u8> bytes = shot();
    EXPECT_EQ(bgrAt(bytes, 0, 271), c.bgr);
    EXPECT_EQ(bytes[54], c.bgr[0]);
    EXPECT_EQ(bgrAt(bytes, 1, 271), (std::array<u8, 3>{0, 0, 0}));
  }
}

// Rows are 512 pixels apart whatever the display says, the file's last row is
// the screen's top, and nothing right of pixel 479 is read.
TEST_F(Screenshot, TakesTheVisibleRowsBottomUp) {
  for (s32 format : kAllFormats) {
    SCOPED_TRACE(format);
    showFrame(format);
    paint(pattern);
    ASSERT_EQ(writeShown(), 0);
    const std::vector<u8> bytes = shot();
    SceUID id = -1;
    u8* rows = static_cast<u8*>(allocShotBlock(bmp::kShotPixelBytes, &id));
    ASSERT_NE(rows, nullptr);
    using Converter = void (*)(ConsoleAddress, u8*);
    const Converter converters[] = {convertRows5650, convertRows5551, convertRows4444, convertRows8888};
    converters[format](frameTop, rows);
    EXPECT_EQ(std::memcmp(bytes.data() + 54, rows, bmp::kShotPixelBytes), 0);
    freeShotBlock(id);
    // Spot checks against the frame itself.
    for (auto [x, y] : {std::pair{0u, 0u}, {479u, 0u}, {0u, 271u}, {479u, 271u}, {123u, 45u}}) {
      const u32 p = pixel(x, y);
      u32 red = 0, green = 0, blue = 0;
      switch (format) {
        case 0: red = (p & 0x1F) << 3, green = ((p >> 5) & 0x3F) << 2, blue = ((p >> 11) & 0x1F) << 3; break;
        case 1: red = (p & 0x1F) << 3, green = ((p >> 5) & 0x1F) << 3, blue = ((p >> 10) & 0x1F) << 3; break;
        case 2: red = (p & 0x0F) << 4, green = p & 0xF0, blue = ((p >> 8) & 0x0F) << 4; break;
        default: red = p & 0xFF, green = (p >> 8) & 0xFF, blue = (p >> 16) & 0xFF; break;
      }
      EXPECT_EQ(bgrAt(bytes, x, y), (std::array<u8, 3>{static_cast<u8>(blue), static_cast<u8>(green),
                                                       static_cast<u8>(red)}))
          << x << "," << y;
    }
  }
}

TEST_F(Screenshot, OfAnUnknownFormatIsBlackNotWhatTheBlockHeld) {
  showFrame(3);
  paint(pattern);
  ASSERT_EQ(writeShown(0xCD, 9), 0);
  const std::vector<u8> bytes = shot();
  ASSERT_EQ(bytes.size(), 391734u);
  for (usize i = 54; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(Screenshot, CaptureWritesTheShownFrameAndFreesItsBlock) {
  const ConsoleAddress tops[] = {platform::kVideoMemory, 0x88900000, 0x08A00000};
  for (ConsoleAddress top : tops) {
    SCOPED_TRACE(testing::Message() << std::hex << top);
    showFrame(1, top);
    paint(pattern);
    const u64 before = console.now();
    EXPECT_EQ(onThread([] { return captureScreenshot(kShotPath); }), 0);
    EXPECT_GT(console.now(), before);  // it waited for a vertical blank
    EXPECT_EQ(shotBlocks(), 0u);
    const std::vector<u8> captured = shot();
    ASSERT_EQ(writeShown(), 0);
    EXPECT_EQ(captured, shot());
  }
}

TEST_F(Screenshot, CaptureWithoutMemoryOrFrameWritesNoFile) {
  showFrame(3);
  const std::vector<u8> older(100, 0x77);

  // No memory: the partitions are full and the game holds the volatile memory.
  writeFile(kShotPath, older);
  exhaustPartitions();
  console.partitions().lockVolatileForGame();
  EXPECT_EQ(onThread([] { return captureScreenshot(kShotPath); }), -1);
  EXPECT_FALSE(file(kShotPath).has_value());  // an older picture is not this state's
  console.partitions().unlockVolatileForGame();

  // No frame buffer: the block goes back (the volatile memory, here).
  writeFile(kShotPath, older);
  ASSERT_EQ(console.display().setFrameBuffer(0, 0, 512, 3, 1), 0);
  EXPECT_EQ(onThread([] { return captureScreenshot(kShotPath); }), -1);
  EXPECT_FALSE(file(kShotPath).has_value());
  EXPECT_EQ(console.partitions().volatileHolder(), model::VolatileHolder::None);
}

// A write the memory stick takes in parts goes on from where it stopped; one
// that fails or stops short (the stick is full) leaves no partial file.
TEST_F(Screenshot, WritesTheWholeFileOrNone) {
  struct FaultCase {
    const char* what;
    std::vector<IoFault> faults;
    s32 result;
    bool complete;
  };
  const FaultCase cases[] = {
      {"short, then the rest", {IoFault::shortening(IoCall::Write, ".bmp", 300000)}, 0, true},
      {"short twice", {IoFault::shortening(IoCall::Write, ".bmp", 391000), IoFault::shortening(IoCall::Write, ".bmp", 500, 2)}, 0, true},
      {"fails at once", {IoFault::failing(IoCall::Write, ".bmp", -1)}, -2, false},
      {"short, then full", {IoFault::shortening(IoCall::Write, ".bmp", 200000), IoFault::failing(IoCall::Write, ".bmp", 0, 2)}, -2, false},
      {"short, then an error", {IoFault::shortening(IoCall::Write, ".bmp", 1), IoFault::failing(IoCall::Write, ".bmp", -5, 2)}, -2, false},
      {"close fails", {IoFault::failing(IoCall::Close, ".bmp", -1)}, -2, false},
      {"cannot be created", {IoFault::failing(IoCall::Open, ".bmp", -1)}, -1, false},
  };
  showFrame(0);
  paint(pattern);
  ASSERT_EQ(writeShown(), 0);
  const std::vector<u8> whole = shot();
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    console.io().clearFaults();
    console.io().clearCalls();
    sceIoRemove(kShotPath);
    for (const IoFault& f : c.faults) console.io().injectFault(f);
    EXPECT_EQ(writeShown(), c.result);
    if (c.complete) {
      EXPECT_EQ(shot(), whole);
      EXPECT_GE(console.io().callCount(IoCall::Write, ".bmp"), 2u);
    } else {
      EXPECT_FALSE(file(kShotPath).has_value());
    }
    EXPECT_TRUE(console.io().openDescriptors().empty());
  }
}

TEST_F(Screenshot, CaptureThatCannotWriteLeavesNoOlderPicture) {
  showFrame(3);
  for (IoCall failing : {IoCall::Open, IoCall::Write}) {
    writeFile(kShotPath, std::vector<u8>(100, 0x77));
    console.io().clearFaults();
    console.io().injectFault(IoFault::failing(failing, ".bmp", -1));
    EXPECT_EQ(onThread([] { return captureScreenshot(kShotPath); }), 0);  // a file was attempted
    EXPECT_FALSE(file(kShotPath).has_value());
    EXPECT_EQ(shotBlocks(), 0u);
  }
}

}  // namespace
}  // namespace shots_test
