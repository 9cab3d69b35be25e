#include <gtest/gtest.h>

#include <string>

#include "menu/ui/slot_files.h"
#include "menu/ui/slot_state.h"
#include "model/io/io.h"
#include "tests/menu/ui/slots/slots_fixture.h"

namespace slots_test {
namespace {

using namespace velmora;

class SlotListing : public SlotsTest {};

TEST_F(SlotListing, ShowsTimeAndSizeOfEachStateFile) {
  write("ABCD12345_u.bin", stateFile(1'500'000));
  write("ABCD12345_s.bin", stateFile(1023));
  write("globalstate_d.bin", stateFile(2048, 'g'));
  listSlots(0);

  EXPECT_STREQ(slots().slotLines[0], "SLOT1: ABCD12345_u 21/12/2024 02:36");
  EXPECT_STREQ(slots().sizeLines[0], "<  1464 KB >");
  EXPECT_EQ(slots().slotPresent[0], 1);
  EXPECT_STREQ(slots().slotLines[8], "SLOT9: ABCD12345_s 21/12/2024 02:36");
  EXPECT_STREQ(slots().sizeLines[8], "<     0 KB >");  // rounded toward zero
  EXPECT_EQ(slots().slotPresent[8], 1);
  for (u32 i = 1; i < 8; ++i) {
    EXPECT_EQ(std::string(slots().slotLines[i]), "SLOT" + std::to_string(i + 1) + ": NOT FOUND");
    EXPECT_STREQ(slots().sizeLines[i], "");
    EXPECT_EQ(slots().slotPresent[i], 0);
  }

  listSlots(1);
  EXPECT_STREQ(slots().slotLines[1], "SLOT2: globalstate_d 21/12/2024 02:36");
  EXPECT_STREQ(slots().sizeLines[1], "<     2 KB >");
  EXPECT_EQ(slots().slotPresent[0], 0);
  EXPECT_STREQ(slots().slotLines[0], "SLOT1: NOT FOUND");
}

// A file the engine would refuse to load, by the header part of its check
// (nothing is expanded), is listed as DAMAGED without a size, and can still
// be chosen (its load shows why it is refused).
TEST_F(SlotListing, AFileTheEngineWouldRefuseIsDamaged) {
  std::string foreign = stateFile(4096);
  foreign[0] ^= 1;  // no magic word
  std::string wrongLength = stateFile(4096);
  wrongLength.resize(4000);
  std::string savedWordsElsewhere = stateFile(4096);
  savedWordsElsewhere[0x1c] = 1;  // the saved argument not word-aligned
  const std::pair<const char*, std::string> files[] = {
      {"ABCD12345_u.bin", ""},          {"ABCD12345_d.bin", std::string(100, 'd')},
      {"ABCD12345_l.bin", foreign},     {"ABCD12345_r.bin", wrongLength},
      {"ABCD12345_c.bin", savedWordsElsewhere}, {"ABCD12345_x.bin", stateFile(4096)}};
  for (const auto& [name, content] : files) write(name, content);
  listSlots(0);
  const char* const letters = "udlrc";
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(std::string(slots().slotLines[i]), "SLOT" + std::to_string(i + 1) + ": ABCD12345_" + letters[i] +
                                                     " > DAMAGED");
    EXPECT_STREQ(slots().sizeLines[i], "") << i;
    EXPECT_EQ(slots().slotPresent[i], 1) << i;
  }
  EXPECT_STREQ(slots().slotLines[5], "SLOT6: ABCD12345_x 21/12/2024 02:36");
  EXPECT_STREQ(slots().sizeLines[5], "<     4 KB >");
  EXPECT_TRUE(console.io().openDescriptors().empty());
}

class NewYearListing : public SlotsTest {
 protected:
  // Single-digit values, so a missing leading zero would show.
  NewYearListing() : SlotsTest(configAt(1, 1, 2, 7, 5)) {}
};

TEST_F(NewYearListing, DatesAreDayFirstWithTheWholeYear) {
  write("ABCD12345_x.bin", stateFile(4096));
  listSlots(0);
  EXPECT_STREQ(slots().slotLines[5], "SLOT6: ABCD12345_x 01/01/2024 02:07");
}

// Only the nine ".bin" names are slots: the engine's files of a save in
// progress, the exchange file and other games' files are none.
// What a save cut short leaves is put right before the listing: the state
// it was replacing comes back; a picture without a state goes; an exchange
// file without a journal and other games' files are left alone.
TEST_F(SlotListing, TakesNoLeftoverForASlot) {
  write("ABCD12345_d.new", "pending");
  write("ABCD12345_d.old", "previous");
  write("ABCD12345_l.bmp", "screenshot without state");
  write("statestmp_0.bin", "exchange");
  write("OTHER0001_u.bin", "another game");
  write("OTHER0001_u.new", "another game's pending");
  listSlots(0);
  for (u32 i = 0; i < kSlotCount; ++i) EXPECT_EQ(slots().slotPresent[i], i == 1 ? 1 : 0) << i;
  EXPECT_EQ(read("ABCD12345_d.bin"), "previous");
  EXPECT_EQ(read("ABCD12345_d.new"), "<missing>");
  EXPECT_EQ(read("ABCD12345_d.old"), "<missing>");
  EXPECT_EQ(read("ABCD12345_l.bmp"), "<missing>");
  // Nothing accounts for it: it is moved aside, never taken for a slot.
  EXPECT_EQ(read("statestmp_0.bin"), "<missing>");
  EXPECT_EQ(read("LEFTOVER/statestmp_0.bin"), "exchange");
  EXPECT_EQ(read("OTHER0001_u.new"), "another game's pending");
}

TEST_F(SlotListing, AFileWhoseStatusCannotBeReadHasNoDate) {
  write("ABCD12345_r.bin", stateFile(4096, 'r'));
  console.io().injectFault(model::IoFault::failing(model::IoCall::Getstat, "_r.bin", -1));
  listSlots(0);
  EXPECT_STREQ(slots().slotLines[3], "SLOT4: ABCD12345_r");
  EXPECT_STREQ(slots().sizeLines[3], "<     4 KB >");
  EXPECT_EQ(slots().slotPresent[3], 1);
}

TEST_F(SlotListing, LinesStayInTheirBuffers) {
  setGameId("ABCDEFGHIJ");  // the longest GameId
  write("ABCDEFGHIJ_q.bin", stateFile(1000, 'q'));
  SlotState before = slots();
  std::memset(&before, 0x5A, sizeof(before));
  slots() = before;
  listSlots(0);
  EXPECT_STREQ(slots().slotLines[6], "SLOT7: ABCDEFGHIJ_q 21/12/2024 02:36");
  for (u32 i = 0; i < kSlotCount; ++i) {
    EXPECT_LT(std::strlen(slots().slotLines[i]), kSlotLineBytes);
    EXPECT_LT(std::strlen(slots().sizeLines[i]), kSizeLineBytes);
  }
  // Nothing past the texts' own fields changed.
  EXPECT_EQ(slots().slotCursor, before.slotCursor);
  EXPECT_EQ(std::memcmp(slots().thumbnailCache, before.thumbnailCache, sizeof(before.thumbnailCache)), 0);
}

}  // namespace
}  // namespace slots_test
