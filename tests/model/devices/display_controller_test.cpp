// The display's vertical blank and frame buffer, and the scripted controller.
#include <gmock/gmock.h>

#include "model/devices/controller.h"
#include "model/devices/display.h"
#include "model/devices/dma_controller.h"
#include "model/kernel/kernel_errors.h"
#include "model/memory/memory.h"
#include "model/kernel/scheduler_errors.h"
#include "platform/address.h"
#include "tests/model/kernel/power/power_fixture.h"

namespace model::testing {
namespace {

using ::testing::ElementsAre;

// Checks the display, the controller and the DMA copy through their library and driver calls, on
// the scheduler's virtual time. Tests that need time to pass spawn threads, advance the clock with
// runFor and then compare what the threads noted or collected. The others call straight from the
// test's own thread, which must not block. Buffers go to the library calls as host pointers into
// the model's memory, while the display keeps console addresses.
TEST_F(PowerTest, VerticalBlanksStartEveryPeriodAndAWaitTakesTheNextOne) {
  spawn("frames", 20, [] {
    for (int i = 0; i < 3; ++i) {
      sceDisplayWaitVblankStart();
      note("vblank");
    }
    return 0;
  });
  scheduler().runFor(kVblankPeriodUs);  // the thread now stands exactly on a blank
  spawn("on the blank", 10, [] {
    // Called at 16683, on a blank, this must not return at once: it waits for the blank at 33366.
    sceDisplayWaitVblankStart();
    note("next vblank");
    return 0;
  });
  scheduler().runFor(1'000'000);
  // At 33366 both threads wake, and the one of priority 10 notes first, ahead of priority 20,
  // although it was spawned later.
  EXPECT_THAT(transcript(), ElementsAre("16683 vblank", "33366 next vblank", "33366 vblank",
                                        "50049 vblank"));
  // The clock stands at 16683 + 1000000 = 1016683, and the division drops the unfinished period:
  // 60 blanks.
  EXPECT_EQ(console_.display().vblankCount(), 1'016'683u / kVblankPeriodUs);
}

TEST_F(PowerTest, TheFrameBufferIsAsTheDriversCallLastSetIt) {
  Display& display = console_.display();
  s32 mode = -1, width = 0, height = 0;
  EXPECT_EQ(sceDisplayGetMode(&mode, &width, &height), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(width, 480);
  EXPECT_EQ(height, 272);

  const CodeAddress setCall = platform::codeAddressOf<&displaySetFrameBuffer>();
  const ConsoleAddress buffer = platform::kVideoMemory + 0x88000;
  for (const s32 format : {kPixel5650, kPixel5551, kPixel4444, kPixel8888}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(static_cast<s32>(platform::callCode(setCall, 7u, buffer, 512, format, 1)), 0);
    void* top = nullptr;
    s32 bufferWidth = 0, pixelFormat = -1;
    EXPECT_EQ(sceDisplayGetFrameBuf(&top, &bufferWidth, &pixelFormat, 1), 0);
    EXPECT_EQ(top, console_.memory().bytes(buffer));
    EXPECT_EQ(bufferWidth, 512);
    EXPECT_EQ(pixelFormat, format);
  }
  EXPECT_EQ(display.lastFirstArgument(), 7u);
  EXPECT_EQ(display.frameBufferSets(), 4u);
  EXPECT_EQ(display.setFrameBuffer(0, buffer, 512, 4, 0), error::kInvalidPixelFormat);
  EXPECT_EQ(display.setFrameBuffer(0, buffer, 0, kPixel8888, 0), error::kInvalidBufferWidth);
  // Still the format from the loop's last round: the refused format 4 was not stored.
  EXPECT_EQ(display.frameBuffer().pixelFormat, kPixel8888);

  EXPECT_EQ(display.setFrameBuffer(0, 0, 512, kPixel5650, 0), 0);  // display off
  // Starts non-null, so the null seen afterwards must come from the call, which also accepts null
  // for outputs that are not wanted.
  void* top = &mode;
  sceDisplayGetFrameBuf(&top, nullptr, nullptr, 0);
  EXPECT_EQ(top, nullptr);
}

TEST_F(PowerTest, TheControllerReportsTheTimelineAtTheVirtualTime) {
  Controller& controller = console_.controller();
  controller.setButtons(platform::kButtonCross);
  // Held from 1000 for 500 µs, so still down at 1499; the triggers below last from 1200 to 1300.
  // Presses add to the cross held throughout: at 1250 all four buttons are down.
  controller.press(platform::kButtonStart, 1000, 500);
  controller.press(platform::kButtonLTrigger | platform::kButtonRTrigger, 1200, 100);
  std::vector<std::pair<u32, u32>> seen;  // time stamp, buttons
  spawn("poller", 20, [&] {
    for (const u32 at : {0u, 1000u, 1250u, 1499u, 1700u}) {
      const u64 now = Console::current().now();
      // Delays by the difference from now, so the samples fall on exact times: after 0 come delays
      // of 1000, 250, 249 and 201 µs. The condition also keeps the difference from wrapping below
      // zero.
      if (at > now) sceKernelDelayThread(static_cast<u32>(at - now));
      platform::CtrlData records[3] = {};
      EXPECT_EQ(sceCtrlPeekBufferPositive(records, 3), 3);
      EXPECT_EQ(records[2].buttons, records[0].buttons);
      EXPECT_EQ(records[0].analogX, kStickCentre);
      seen.emplace_back(records[0].timeStamp, records[0].buttons);
    }
    return 0;
  });
  scheduler().runFor(2000);
  const u32 cross = platform::kButtonCross;
  const u32 start = platform::kButtonStart;
  const u32 triggers = platform::kButtonLTrigger | platform::kButtonRTrigger;
  EXPECT_THAT(seen, ElementsAre(std::pair{0u, cross}, std::pair{1000u, cross | start},
                                std::pair{1250u, cross | start | triggers},
                                std::pair{1499u, cross | start}, std::pair{1700u, cross}));
  platform::CtrlData record{};
  EXPECT_EQ(sceCtrlPeekBufferPositive(&record, 0), error::kInvalidRecordCount);
  EXPECT_EQ(sceCtrlPeekBufferPositive(nullptr, 1), error::kInvalidPointer);
}

using PowerDeathTest = PowerTest;

TEST_F(PowerDeathTest, WaitingForTheBlankFromTheTestsThreadFails) {
  // This style starts the test binary afresh for the child instead of carrying on from a bare
  // fork, which matters where a process has more than one thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(sceDisplayWaitVblankStart(), "sceDisplayWaitVblankStart would block the test");
}

// The user-mode library's call: a game's frame buffer, as the display shows it.
TEST_F(PowerTest, AGameSetsItsFrameBuffer) {
  Memory& memory = console_.memory();
  EXPECT_EQ(sceDisplaySetFrameBuf(memory.bytes(0x04088000), 512, kPixel5551, 1), 0);
  EXPECT_EQ(console_.display().frameBuffer().topAddress, 0x04088000u);
  EXPECT_EQ(console_.display().frameBuffer().pixelFormat, kPixel5551);
  EXPECT_EQ(sceDisplaySetFrameBuf(memory.bytes(0x04000000), 512, 7, 1), error::kInvalidPixelFormat);
  EXPECT_EQ(sceDisplaySetFrameBuf(nullptr, 512, kPixel8888, 1), 0);
  EXPECT_EQ(console_.display().frameBuffer().topAddress, 0u) << "nothing shown";
}

// The DMA controller's copy: every byte of both ranges moved, none of the CPU's.
TEST_F(PowerTest, TheDmaControllerCopiesMemory) {
  Memory& memory = console_.memory();
  const ConsoleAddress from = memory.reserve(0x1000, 16, "dma source");
  const ConsoleAddress to = memory.reserve(0x1000, 16, "dma target");
  // Multiplying by an odd constant modulo 2^32 gives each word a different value, so a misplaced
  // word shows: 4 gives 0x04040404, and 0x104 wraps to 0x05050504.
  for (u32 i = 0; i < 0x1000; i += 4) memory.write32(from + i, i * 0x01010101u);
  EXPECT_EQ(sceDmacMemcpy(memory.bytes(to), memory.bytes(from), 0x1000), 0);
  for (u32 i = 0; i < 0x1000; i += 4) ASSERT_EQ(memory.read32(to + i), i * 0x01010101u) << i;
  EXPECT_EQ(sceDmacMemcpy(nullptr, memory.bytes(from), 16), error::kIllegalArgument);
  // An empty copy succeeds, whereas the null target above is refused.
  EXPECT_EQ(sceDmacMemcpy(memory.bytes(to), memory.bytes(from), 0), 0);
}

}  // namespace
}  // namespace model::testing
