// The slot screen's changes to the slot files: carrying a slot to its
// neighbour with its screenshot and thumbnail, deleting it; and what the
// screen shows of the highlighted slot.
#include <string>

#include "menu/ui/slot_state.h"
#include "screens_fixture.h"

namespace screens_test {
namespace {

constexpr u32 kCarryDown = kButtonSquare | kButtonDown;
constexpr u32 kCarryUp = kButtonSquare | kButtonUp;
// Screenshot colours (0xBBGGRR, each channel's top five bits set) and the
// 8888 pixels their thumbnails are drawn with.
constexpr u32 kRedShot = 0x0000F8;
constexpr u32 kGreenShot = 0x00F800;
constexpr u32 kRedThumbnail = 0xFF0000FF;
constexpr u32 kGreenThumbnail = 0xFF00FF00;

class SlotScreenTest : public ScreensTest {
 protected:
  std::string local(char letter, const char* ending = ".bin") {
    return readHostFile(stateFile(std::string(kGameId) + "_" + letter + ending));
  }
  std::string global(char letter, const char* ending = ".bin") {
    return readHostFile(stateFile(std::string("globalstate_") + letter + ending));
  }
  // The colour of the pane's thumbnail area, taken in two places.
  u32 paneColor() {
    const u32 corner = pixel(1, 135);
    return corner == pixel(240, 270) ? corner : 0xDEADBEEF;
  }
  bool slotLine(s32 i, velmora::MenuColor color, const std::string& text) {
    return showsText(6, 31 + 8 * i, color, text);
  }
  velmora::SlotState& slots() { return velmora::menuState().ui.slots; }
};

TEST_F(SlotScreenTest, AStateCarriedToAnEmptySlotTakesItsScreenshotAndThumbnail) {
  putSlot(kGameId, 'u', "first", kRedShot);
  startMenu();
  press(kButtonCross);
  play();
  EXPECT_EQ(paneColor(), kRedThumbnail);
  EXPECT_TRUE(slotLine(0, kRed, ">SLOT1: ABCD12345_U "));

  press(kCarryDown);
  play();
  EXPECT_EQ(local('u'), "<missing>");
  EXPECT_EQ(local('u', ".bmp"), "<missing>");
  EXPECT_EQ(local('d'), "first");
  EXPECT_EQ(local('d', ".bmp"), screenshot(kRedShot));
  // The cursor went with it, and so did the thumbnail; the list is new.
  EXPECT_EQ(slots().slotCursor, 1);
  EXPECT_EQ(paneColor(), kRedThumbnail);
  EXPECT_FALSE(velmora::isEmpty(slots().thumbnailCache[1]));
  EXPECT_TRUE(velmora::isEmpty(slots().thumbnailCache[0]));
  EXPECT_TRUE(slotLine(0, kWhite, ":SLOT1: NOT FOUND"));
  EXPECT_TRUE(slotLine(1, kRed, ">SLOT2: ABCD12345_D "));
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

TEST_F(SlotScreenTest, TwoFullSlotsExchangeEverything) {
  putSlot(kGameId, 'u', "first", kRedShot);
  putSlot(kGameId, 's', "ninth", kGreenShot);
  startMenu();
  // Slot 1 carried up wraps to slot 9 and takes its place.
  press({kButtonCross, kCarryUp});
  play();
  EXPECT_EQ(local('u'), "ninth");
  EXPECT_EQ(local('s'), "first");
  EXPECT_EQ(local('u', ".bmp"), screenshot(kGreenShot));
  EXPECT_EQ(local('s', ".bmp"), screenshot(kRedShot));
  EXPECT_EQ(slots().slotCursor, 8);
  EXPECT_EQ(paneColor(), kRedThumbnail);
  // Back down: slot 1 shows the other thumbnail, loaded from its new screenshot.
  press(kButtonDown);
  play();
  EXPECT_EQ(paneColor(), kGreenThumbnail);
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

TEST_F(SlotScreenTest, TheGlobalSetIsTheGlobalModesOwn) {
  putSlot("globalstate", 'u', "everyone's", kGreenShot);
  putSlot(kGameId, 'u', "mine");
  startMenu();
  press({kButtonDown, kButtonCross});
  play();
  EXPECT_TRUE(showsText(6, 20, kInfoGrey, "<GLOBAL SAVE MODE>"));
  EXPECT_TRUE(slotLine(0, kRed, ">SLOT1: GLOBALSTATE_U "));
  EXPECT_EQ(paneColor(), kGreenThumbnail);
  EXPECT_FALSE(velmora::isEmpty(slots().thumbnailCache[9]));
  press({kCarryDown, kButtonHome});
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(global('d'), "everyone's");
  EXPECT_EQ(global('u'), "<missing>");
  EXPECT_EQ(local('u'), "mine");
}

TEST_F(SlotScreenTest, TriangleAsksAndASecondTriangleDeletesTheStateAndScreenshot) {
  putSlot(kGameId, 'u', "first", kRedShot);
  putSlot(kGameId, 'd', "second", kGreenShot);
  startMenu();
  // In a load mode too.
  press({kButtonDown, kButtonDown, kButtonCross});
  play();
  EXPECT_EQ(paneColor(), kRedThumbnail);
  press(kButtonTriangle);
  play();
  EXPECT_EQ(local('u'), "first") << "the first press only asks";
  EXPECT_TRUE(showsText(49, 118, kRed, "PRESS /\\ AGAIN TO DELETE"));
  press(kButtonTriangle);
  play();
  EXPECT_EQ(local('u'), "<missing>");
  EXPECT_EQ(local('u', ".bmp"), "<missing>");
  EXPECT_EQ(local('d'), "second");
  EXPECT_TRUE(slotLine(0, kRed, ">SLOT1: NOT FOUND"));
  // No thumbnail now: the plain box in the background colour, no size.
  EXPECT_EQ(paneColor(), 0u);
  EXPECT_TRUE(velmora::isEmpty(slots().thumbnailCache[0]));
  EXPECT_TRUE(showsText(79, 118, kWhite, "            "));
  // And it can no longer be loaded.
  press(kButtonCross);
  play();
  EXPECT_FALSE(result.returned);
  press({kButtonDown, kButtonCross});
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(result.slot, 'd');
  EXPECT_EQ(result.load, 1);
}

// Any other button between the two presses takes the question back: the
// next TRIANGLE asks again.
TEST_F(SlotScreenTest, AMoveBetweenTheTwoTrianglesTakesTheQuestionBack) {
  putSlot(kGameId, 'u', "first", kRedShot);
  putSlot(kGameId, 'd', "second", kGreenShot);
  startMenu();
  press({kButtonCross, kButtonTriangle, kButtonDown});
  play();
  EXPECT_FALSE(showsText(49, 118, kRed, "PRESS /\\ AGAIN TO DELETE"));
  press({kButtonUp, kButtonTriangle});
  play();
  EXPECT_EQ(local('u'), "first");
  EXPECT_EQ(local('d'), "second");
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(local('u'), "first");
}

// ---- Undo of the last save: the slot's previous generation ("_1" for slot 1)

// The PREVIOUS line under a slot that has one: RIGHT highlights it and shows
// its picture, select in a save mode puts it back (and the state it replaces
// becomes the previous one, so a second put back undoes the first), LEFT goes
// back to the slot's own line.
TEST_F(SlotScreenTest, UndoLastSaveThePreviousLinePutsTheReplacedStateBack) {
  putSlot(kGameId, 'u', "current", kRedShot);
  putSlot(kGameId, '1', "previous", kGreenShot);
  startMenu();
  press(kButtonCross);
  play();
  EXPECT_TRUE(showsText(6, 123, kInfoGrey, ":PREVIOUS "));
  EXPECT_EQ(paneColor(), kRedThumbnail);
  press(kButtonRight);
  play();
  EXPECT_TRUE(showsText(6, 123, kRed, ">PREVIOUS "));
  EXPECT_EQ(paneColor(), kGreenThumbnail) << "the previous state's own picture";
  press(kButtonCross);
  play();
  EXPECT_EQ(local('u'), "previous");
  EXPECT_EQ(local('u', ".bmp"), screenshot(kGreenShot));
  EXPECT_EQ(local('1'), "current");
  EXPECT_EQ(local('1', ".bmp"), screenshot(kRedShot));
  EXPECT_FALSE(result.returned) << "the menu stays open";
  EXPECT_TRUE(showsText(6, 123, kInfoGrey, ":PREVIOUS "));
  EXPECT_EQ(paneColor(), kGreenThumbnail);
  // And back again.
  press({kButtonRight, kButtonCross, kButtonRight, kButtonLeft});
  play();
  EXPECT_EQ(local('u'), "current");
  EXPECT_EQ(local('1'), "previous");
  EXPECT_EQ(paneColor(), kRedThumbnail);
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(result.slot, -1);
}

// In a load mode select on the PREVIOUS line loads the previous state; a
// slot without one has no such line and RIGHT does nothing.
TEST_F(SlotScreenTest, UndoLastSaveThePreviousLineLoadsThePreviousState) {
  putSlot(kGameId, 'u', "current", kRedShot);
  putSlot(kGameId, 'd', "second", kGreenShot);
  putSlot(kGameId, '2', "second's previous", kRedShot);
  startMenu();
  press({kButtonDown, kButtonDown, kButtonCross, kButtonRight});
  play();
  EXPECT_FALSE(showsText(6, 123, kRed, ">PREVIOUS ")) << "slot 1 has none";
  press({kButtonDown, kButtonRight, kButtonCross});
  ASSERT_TRUE(playToEnd());
  EXPECT_EQ(result.slot, '2');
  EXPECT_EQ(result.global, 0);
  EXPECT_EQ(result.load, 1);
  EXPECT_EQ(local('d'), "second");
  EXPECT_EQ(local('2'), "second's previous");
}

TEST_F(SlotScreenTest, UndoLastSaveADeleteRemovesTheSlotAndItsPreviousGeneration) {
  putSlot(kGameId, 'u', "current", kRedShot);
  putSlot(kGameId, '1', "previous", kGreenShot);
  putSlot(kGameId, '2', "slot two's previous", kGreenShot);
  startMenu();
  press({kButtonCross, kButtonTriangle, kButtonTriangle});
  play();
  for (const char* ending : {".bin", ".bmp"}) {
    EXPECT_EQ(local('u', ending), "<missing>");
    EXPECT_EQ(local('1', ending), "<missing>");
  }
  EXPECT_EQ(local('2'), "slot two's previous");
  EXPECT_FALSE(showsText(6, 123, kInfoGrey, ":PREVIOUS "));
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
}

TEST_F(SlotScreenTest, TheHighlightedSlotShowsItsSizeAndAMissingScreenshotShowsBlack) {
  putSlot(kGameId, 'u', menu_test::listedStateFile(1'500'000));
  writeHostFile(stateFile("ABCD12345_d.bmp"), "BM short");
  putSlot(kGameId, 'd', menu_test::listedStateFile(2048));
  startMenu();
  press(kButtonCross);
  play();
  EXPECT_TRUE(showsText(79, 118, kWhite, "<  1464 KB >"));
  // A thumbnail without a readable screenshot stays black (alpha clear).
  EXPECT_EQ(paneColor(), 0u);
  EXPECT_FALSE(velmora::isEmpty(slots().thumbnailCache[0]));
  press(kButtonDown);
  play();
  EXPECT_TRUE(showsText(79, 118, kWhite, "<     2 KB >"));
  EXPECT_FALSE(velmora::isEmpty(slots().thumbnailCache[1]));
  // An empty slot has no size and no thumbnail.
  press(kButtonDown);
  play();
  EXPECT_TRUE(showsText(79, 118, kWhite, "            "));
  EXPECT_TRUE(velmora::isEmpty(slots().thumbnailCache[2]));
  press(kButtonHome);
  ASSERT_TRUE(playToEnd());
  for (const velmora::ImageBuffer& thumbnail : slots().thumbnailCache) EXPECT_TRUE(velmora::isEmpty(thumbnail));
}

}  // namespace
}  // namespace screens_test
