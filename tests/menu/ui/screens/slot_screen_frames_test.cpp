// The slot screen frame by frame: a thumbnail comes a few rows a frame while
// the buttons go on being answered, a load that ends after the cursor moved
// on is kept for its slot, and a frame redraws only what changed.
#include <string>

#include "menu/shots/thumbnail.h"
#include "menu/ui/slot_state.h"
#include "screens_fixture.h"

namespace screens_test {
namespace {

constexpr u64 kFrameUs = 16'683;
constexpr u32 kRedShot = 0x0000F8;
constexpr u32 kRedThumbnail = 0xFF0000FF;
constexpr u32 kMarker = 0x12345678;
// The plain box: the default BackgroundColor, black.
constexpr u32 kPlainBox = 0;

class SlotScreenFrames : public ScreensTest {
 protected:
  velmora::SlotState& slots() { return velmora::menuState().ui.slots; }
  u32 paneCorner() { return pixel(1, 135); }
  void mark(s32 x, s32 y) { *platform::toPointer<u32>(platform::kVideoMemory + static_cast<u32>(y * kBufferWidth + x) * 4) = kMarker; }
  // Runs until the menu has sampled a press and drawn the frame after it.
  void tapAndRun(u32 buttons) {
    press(buttons);
    console.runFor(scriptAt - console.now() + 2 * kFrameUs);
  }
};

TEST_F(SlotScreenFrames, AThumbnailComesAfterTheFrameAndIsKeptWhenTheCursorMovesOn) {
  putSlot(kGameId, 'u', "first", kRedShot);
  putSlot(kGameId, 'd', "second", kRedShot);
  startMenu();
  tapAndRun(kButtonCross);
  // The screen is there at once, with the plain box while slot 1's loads.
  EXPECT_TRUE(velmora::thumbnailLoadUnderWay());
  EXPECT_EQ(paneCorner(), kPlainBox) << "the plain box";
  EXPECT_EQ(slots().slotCursor, 0);
  // The cursor moves on before the load ends: answered at once, and slot 1's
  // load goes on into slot 1's thumbnail.
  tapAndRun(kButtonDown);
  EXPECT_EQ(slots().slotCursor, 1);
  ASSERT_TRUE(velmora::thumbnailLoadUnderWay());
  EXPECT_EQ(velmora::thumbnailLoadTarget(), slots().thumbnailCache[0].pixels);
  EXPECT_EQ(paneCorner(), kPlainBox);
  // Slot 2's comes after it, and shows.
  play();
  EXPECT_FALSE(velmora::isEmpty(slots().thumbnailCache[0]));
  EXPECT_FALSE(velmora::isEmpty(slots().thumbnailCache[1]));
  EXPECT_EQ(paneCorner(), kRedThumbnail);
  // Back on slot 1 its kept thumbnail shows at once, with nothing read again.
  console.io().clearCalls();
  tapAndRun(kButtonUp);
  EXPECT_EQ(paneCorner(), kRedThumbnail);
  EXPECT_EQ(console.io().callCount(model::IoCall::Open, ".bmp"), 0u);
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

TEST_F(SlotScreenFrames, LeavingTheScreenMidLoadDropsTheHalfMadeThumbnail) {
  putSlot(kGameId, 'u', "first", kRedShot);
  startMenu();
  tapAndRun(kButtonCross);
  ASSERT_TRUE(velmora::thumbnailLoadUnderWay());
  tapAndRun(kButtonCircle);  // back to the modes
  console.runFor(10 * kFrameUs);
  EXPECT_FALSE(velmora::thumbnailLoadUnderWay());
  EXPECT_TRUE(velmora::isEmpty(slots().thumbnailCache[0]));
  EXPECT_TRUE(console.io().openDescriptors().empty());
  // Coming back loads it whole.
  press(kButtonCross);
  play();
  EXPECT_EQ(paneCorner(), kRedThumbnail);
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

TEST_F(SlotScreenFrames, AFrameRedrawsOnlyWhatChanged) {
  putSlot(kGameId, 'u', "first", kRedShot);
  startMenu();
  press(kButtonCross);
  play();
  ASSERT_EQ(paneCorner(), kRedThumbnail);
  // Marks on the text of slot lines 1 and 6, the size box and the pane stay
  // while nothing changes.
  mark(8, 32);
  mark(8, 72);
  mark(2, 112);
  mark(5, 140);
  console.runFor(10 * kFrameUs);
  EXPECT_EQ(pixel(8, 32), kMarker);
  EXPECT_EQ(pixel(8, 72), kMarker);
  EXPECT_EQ(pixel(2, 112), kMarker);
  EXPECT_EQ(pixel(5, 140), kMarker);
  // A move redraws the two lines, the size box and the pane (slot 2 has no
  // thumbnail), not the other lines.
  tapAndRun(kButtonDown);
  EXPECT_NE(pixel(8, 32), kMarker);
  EXPECT_EQ(pixel(8, 72), kMarker);
  EXPECT_NE(pixel(2, 112), kMarker);
  EXPECT_NE(pixel(5, 140), kMarker);
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

}  // namespace
}  // namespace screens_test
