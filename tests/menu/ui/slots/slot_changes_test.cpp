#include <gtest/gtest.h>

#include <string>

#include "stick/state_outcome.h"
#include "menu/core/menu_state.h"
#include "menu/shots/thumbnail.h"
#include "menu/ui/drawing.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_state.h"
#include "model/io/io.h"
#include "model/kernel/partitions.h"
#include "platform/address.h"
#include "tests/menu/ui/slots/slots_fixture.h"

namespace slots_test {
namespace {

using namespace velmora;

constexpr char kMissing[] = "<missing>";

class SlotChanges : public SlotsTest {
 protected:
  // A slot of the local set with its state file, its screenshot and a thumbnail.
  void fill(u32 slot, const std::string& tag, bool withScreenshot = true) {
    const std::string base = std::string("ABCD12345_") + kSlotLetters[slot];
    write(base + ".bin", "state " + tag);
    if (withScreenshot) write(base + ".bmp", "shot " + tag);
    ASSERT_EQ(allocThumbnail(slots().thumbnailCache[slot]), 0);
  }
  std::string state(u32 slot) { return read(std::string("ABCD12345_") + kSlotLetters[slot] + ".bin"); }
  std::string shot(u32 slot) { return read(std::string("ABCD12345_") + kSlotLetters[slot] + ".bmp"); }
  ImageBuffer& thumbnail(u32 slot) { return slots().thumbnailCache[slot]; }
};

// Part of a move down the list with SQUARE held: the cursor has gone on to
// slot 3 and takes the file of slot 2, which it left.
TEST_F(SlotChanges, SwapWithAnEmptySideMovesTheFileScreenshotAndThumbnail) {
  fill(1, "two");
  const ImageBuffer two = thumbnail(1);
  slots().slotCursor = 2;
  swapSlots(0, 1);
  EXPECT_EQ(state(2), "state two");
  EXPECT_EQ(shot(2), "shot two");
  EXPECT_EQ(thumbnail(2).pixels, two.pixels);
  EXPECT_EQ(thumbnail(2).blockId, two.blockId);
  EXPECT_EQ(state(1), kMissing);
  EXPECT_EQ(shot(1), kMissing);
  EXPECT_TRUE(isEmpty(thumbnail(1)));
  EXPECT_EQ(read("statestmp_0.bin"), kMissing);

  // And back, the empty side now being the cursor's.
  slots().slotCursor = 1;
  swapSlots(0, 2);
  EXPECT_EQ(state(1), "state two");
  EXPECT_EQ(thumbnail(1).pixels, two.pixels);
  EXPECT_EQ(state(2), kMissing);
}

TEST_F(SlotChanges, SwapOfTwoFullSlotsExchangesEverything) {
  fill(0, "one");
  fill(8, "nine", false);
  const ImageBuffer one = thumbnail(0);
  const ImageBuffer nine = thumbnail(8);
  slots().slotCursor = 0;
  swapSlots(0, 8);
  EXPECT_EQ(state(0), "state nine");
  EXPECT_EQ(shot(0), kMissing);  // nine had none
  EXPECT_EQ(state(8), "state one");
  EXPECT_EQ(shot(8), "shot one");
  EXPECT_EQ(thumbnail(0).pixels, nine.pixels);
  EXPECT_EQ(thumbnail(8).pixels, one.pixels);
  EXPECT_EQ(read("statestmp_0.bin"), kMissing);
  EXPECT_EQ(read("statestmp_0.bmp"), kMissing);
}

TEST_F(SlotChanges, SwapInTheGlobalSetMovesTheGlobalThumbnails) {
  write("globalstate_u.bin", "global one");
  ASSERT_EQ(allocThumbnail(thumbnail(kSlotCount)), 0);
  const ImageBuffer local = thumbnail(0);
  const ImageBuffer global = thumbnail(kSlotCount);
  slots().slotCursor = 1;
  swapSlots(1, 0);
  EXPECT_EQ(read("globalstate_d.bin"), "global one");
  EXPECT_EQ(thumbnail(kSlotCount + 1).pixels, global.pixels);
  EXPECT_EQ(thumbnail(0).pixels, local.pixels);
}

// Files under the exchange's spare names with no journal to account for
// them (and a folder under the journal's name) cannot be told apart: they are
// moved, never deleted, into LEFTOVER, and the exchange goes on.
TEST_F(SlotChanges, SwapMovesStrayExchangeFilesAsideAndGoesOn) {
  write("statestmp_0.bin", "stray state");
  write("statestmp_0.bmp", "stray picture");
  fill(3, "four");
  fill(5, "six");
  slots().slotCursor = 5;
  swapSlots(0, 3);  // two full slots: through the spare names
  EXPECT_EQ(state(3), "state six");
  EXPECT_EQ(state(5), "state four");
  EXPECT_EQ(shot(3), "shot six");
  EXPECT_EQ(shot(5), "shot four");
  EXPECT_EQ(read("statestmp_0.bin"), kMissing);
  EXPECT_EQ(read("statestmp_0.bmp"), kMissing);
  EXPECT_EQ(read("LEFTOVER/statestmp_0.bin"), "stray state");
  EXPECT_EQ(read("LEFTOVER/statestmp_0.bmp"), "stray picture");

  // A second stray of the same name does not take the first one's place.
  write("statestmp_0.bin", "second stray");
  ASSERT_GE(sceIoMkdir(inStateDir("statestmp_0.txt").c_str(), 0777), 0);
  swapSlots(0, 3);
  EXPECT_EQ(state(5), "state six");
  EXPECT_EQ(state(3), "state four");
  EXPECT_EQ(read("LEFTOVER/statestmp_0.bin"), "stray state");
  EXPECT_EQ(read("LEFTOVER/1_statestmp_0.bin"), "second stray");
  platform::IoStat stat{};
  EXPECT_GE(sceIoGetstat(inStateDir("LEFTOVER/statestmp_0.txt").c_str(), &stat), 0) << "the folder moved aside";
  EXPECT_EQ(read("statestmp_0.txt"), kMissing);
  for (u32 slot : {3u, 5u}) releaseImage(thumbnail(slot));
}

// A save of either slot cut short is finished or undone before anything
// moves: its passing names stay with their slot's name, and would otherwise
// pair with the other slot's state.
TEST_F(SlotChanges, SwapFinishesTheSavesOfBothSlotsFirst) {
  fill(0, "one");
  write("ABCD12345_u.old", "previous one");  // a save of u past its new state
  write("ABCD12345_d.old", "previous two");  // a save of d before its new state
  write("ABCD12345_d.new", "pending two");
  slots().slotCursor = 1;
  swapSlots(0, 0);
  EXPECT_EQ(state(0), "previous two");
  EXPECT_EQ(state(1), "state one");
  for (const char* gone : {"ABCD12345_u.old", "ABCD12345_d.old", "ABCD12345_d.new", "ABCD12345_u.new"}) {
    EXPECT_EQ(read(gone), kMissing) << gone;
  }
}

// Any rename of the exchange that fails is undone: both slots keep their own files.
TEST_F(SlotChanges, SwapThatFailsHalfwayPutsEverythingBack) {
  for (u32 failing : {1u, 2u, 3u}) {
    SCOPED_TRACE(failing);
    fill(0, "one");
    fill(1, "two");
    console.io().clearFaults();
    console.io().injectFault(model::IoFault::failing(model::IoCall::Rename, "SAVESTATE", -1, failing));
    const ImageBuffer one = thumbnail(0);
    slots().slotCursor = 1;
    swapSlots(0, 0);
    EXPECT_EQ(state(0), "state one");
    EXPECT_EQ(state(1), "state two");
    EXPECT_EQ(shot(0), "shot one");
    EXPECT_EQ(shot(1), "shot two");
    EXPECT_EQ(read("statestmp_0.bin"), kMissing);
    EXPECT_EQ(thumbnail(0).pixels, one.pixels);
    console.io().clearFaults();
    for (u32 slot : {0u, 1u}) releaseImage(thumbnail(slot));
  }
}

// A screenshot that cannot follow its state undoes the whole exchange: no
// slot shows the other's picture, and none loses its own.
TEST_F(SlotChanges, SwapWhoseScreenshotsCannotFollowIsUndone) {
  fill(0, "one");
  fill(1, "two");
  const ImageBuffer one = thumbnail(0);
  console.io().injectFault(model::IoFault::failing(model::IoCall::Rename, ".bmp", -1));
  slots().slotCursor = 1;
  swapSlots(0, 0);
  EXPECT_EQ(state(0), "state one");
  EXPECT_EQ(state(1), "state two");
  EXPECT_EQ(shot(0), "shot one");
  EXPECT_EQ(shot(1), "shot two");
  EXPECT_EQ(thumbnail(0).pixels, one.pixels);
  EXPECT_EQ(read("statestmp_0.txt"), kMissing);
}

TEST_F(SlotChanges, DeleteWithoutAScreenshotRemovesTheStateFile) {
  fill(6, "seven", false);
  fill(7, "eight");
  const SceUID block = thumbnail(6).blockId;
  slots().slotCursor = 6;
  deleteSlot(0);
  EXPECT_EQ(state(6), kMissing);
  EXPECT_TRUE(isEmpty(thumbnail(6)));
  EXPECT_FALSE(console.partitions().block(block).has_value());  // its memory went back
  EXPECT_EQ(state(7), "state eight");
  EXPECT_EQ(shot(7), "shot eight");
  EXPECT_FALSE(isEmpty(thumbnail(7)));

  slots().slotCursor = 7;
  deleteSlot(0);
  EXPECT_EQ(state(7), kMissing);
  EXPECT_EQ(shot(7), kMissing);
}

int outcomePending() { return ambervale::kOutcomePending; }

// While the engine has a save or load under way its files are on their way:
// the menu neither exchanges nor deletes slots, nor takes anything for a
// leftover.
TEST_F(SlotChanges, NothingMovesWhileTheEngineHasARequestUnderWay) {
  fill(0, "one");
  fill(1, "two");
  write("ABCD12345_u.bmn", "the picture of the save under way");
  write("ABCD12345_u.new", "the state being written");
  menuState().core.binding.lastResult = platform::codeAddressOf<&outcomePending>();
  console.io().clearCalls();
  slots().slotCursor = 1;
  swapSlots(0, 0);
  deleteSlot(0);
  recoverSlotFiles(0);
  EXPECT_EQ(console.io().callCount(model::IoCall::Rename) + console.io().callCount(model::IoCall::Remove), 0u);
  EXPECT_EQ(state(0), "state one");
  EXPECT_EQ(state(1), "state two");
  EXPECT_EQ(read("ABCD12345_u.bmn"), "the picture of the save under way");
  EXPECT_EQ(read("ABCD12345_u.new"), "the state being written");
  menuState().core.binding.lastResult = 0;
  for (u32 slot : {0u, 1u}) releaseImage(thumbnail(slot));
}

TEST_F(SlotChanges, IgnoreACursorOutsideTheNineSlots) {
  fill(0, "one");
  console.io().clearCalls();
  for (s32 cursor : {-1, 9, 100}) {
    slots().slotCursor = cursor;
    swapSlots(0, 0);
    deleteSlot(0);
  }
  slots().slotCursor = 0;
  swapSlots(0, 9);
  swapSlots(0, 0);  // with itself
  EXPECT_EQ(console.io().calls().size(), 0u);
  EXPECT_EQ(state(0), "state one");
}

}  // namespace
}  // namespace slots_test
