// Quick saves through the menu and the engine after a single fault of the
// memory stick: the fault gone, the slot saves again, its state with its own
// picture, and nothing is left under a passing name.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "stick/state_outcome.h"
#include "menu/core/menu_state.h"
#include "menu/ui/slot_files.h"
#include "model/io/io.h"
#include "model/kernel/power.h"
#include "platform/records.h"
#include "scenario_fixture.h"

namespace scenario_test {
namespace {

using namespace platform;  // button names

// The file system's "no such file".
constexpr s64 kNoSuchFile = static_cast<s32>(0x80010002);

class SavesSurvive : public Scenario {
 protected:
  // A quick save of slot 1 ('u'), through the menu's shortcut; the engine's outcome.
  s32 quickSave() {
    tap(kButtonRTrigger | kButtonUp);
    // Past the engine's write and the menu's warning of a refusal.
    settle(4'500'000);
    return ambervale::pspLsGetLastResult();
  }
  // The state folder's entries, sorted, separated by spaces.
  std::string folderNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(hostPath(core_test::kStateDir))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
  }
  std::string inStateDir(const std::string& name) { return std::string(core_test::kStateDir) + "/" + name; }
  // Each of `saves` quick saves with no fault writes a new state and a new
  // picture, keeps the ones it replaced as the slot's previous generation
  // ('1'), and leaves those four files alone in the folder (besides `others`).
  void expectSavesWork(int saves, const std::string& others = "") {
    for (int i = 0; i < saves; ++i) {
      SCOPED_TRACE(testing::Message() << "save " << i + 1 << " after the fault");
      const std::vector<u8> state = readFile(statePath('u'));
      const std::vector<u8> picture = readFile(shotPath('u'));
      EXPECT_EQ(quickSave(), ambervale::kOutcomeDone);
      EXPECT_NE(readFile(statePath('u')), state);
      EXPECT_NE(readFile(shotPath('u')), picture);
      EXPECT_EQ(readFile(statePath('1')), state);
      EXPECT_EQ(readFile(shotPath('1')), picture);
      EXPECT_EQ(folderNames(), others + kSlotAndPrevious);
    }
  }
  static constexpr char kSlotAndPrevious[] = "ABCD12345_1.bin ABCD12345_1.bmp ABCD12345_u.bin ABCD12345_u.bmp";
};

// A last step of a second save (the old state's move to the previous
// generation) fails once: the save stands, and every later save of the slot
// works.
TEST_F(SavesSurvive, OneFailedLastStepOfASaveLeavesTheSlotSaveable) {
  bootAndPlay();
  ASSERT_EQ(quickSave(), ambervale::kOutcomeDone);
  const std::vector<u8> first = readFile(statePath('u'));
  console().io().injectFault(model::IoFault::failing(model::IoCall::Rename, "_1.bin", -1));
  EXPECT_EQ(quickSave(), ambervale::kOutcomeDone);
  EXPECT_NE(readFile(statePath('u')), first);
  console().io().clearFaults();
  expectSavesWork(2);
}

// A look at the picture that wrongly says "no such file": the old picture
// never stays beside the new state, and nothing is left behind.
TEST_F(SavesSurvive, AGetstatThatWronglySaysNoPictureNeverPairsTheNewStateWithTheOldPicture) {
  bootAndPlay();
  ASSERT_EQ(quickSave(), ambervale::kOutcomeDone);
  const std::vector<u8> state = readFile(statePath('u'));
  const std::vector<u8> picture = readFile(shotPath('u'));
  console().io().injectFault(model::IoFault::failing(model::IoCall::Getstat, "_u.bmp", kNoSuchFile));
  const s32 outcome = quickSave();
  console().io().clearFaults();
  if (outcome == ambervale::kOutcomeDone) {
    EXPECT_NE(readFile(statePath('u')), state);
    EXPECT_NE(readFile(shotPath('u')), picture);
    EXPECT_EQ(readFile(statePath('1')), state);
    EXPECT_EQ(folderNames(), kSlotAndPrevious);
  } else {
    EXPECT_EQ(readFile(statePath('u')), state);
    EXPECT_EQ(readFile(shotPath('u')), picture);
    EXPECT_EQ(folderNames(), "ABCD12345_u.bin ABCD12345_u.bmp");
  }
  expectSavesWork(1);
}

// An exchange of slots 1 and 2 cut short (a rename of it fails and so does
// the undo's first, as when the stick is pulled), then a quick save of slot 1
// with no listing between: the exchange is finished first, the save lands in
// slot 1 with its own picture, and slot 2 holds slot 1's old files.
TEST_F(SavesSurvive, AQuickSaveAfterAHalfFinishedExchangeFinishesItFirst) {
  bootAndPlay();
  for (u32 failing = 2; failing <= 6; ++failing) {
    SCOPED_TRACE(testing::Message() << "rename " << failing << " of the exchange fails, and its undo");
    for (const char* name : {"ABCD12345_u.bin", "ABCD12345_u.bmp", "ABCD12345_d.bin", "ABCD12345_d.bmp",
                             "statestmp_0.txt", "statestmp_0.bin", "statestmp_0.bmp"}) {
      sceIoRemove(inStateDir(name).c_str());
    }
    writeFile(statePath('u'), "state one");
    writeFile(shotPath('u'), "picture one");
    writeFile(statePath('d'), "state two");
    writeFile(shotPath('d'), "picture two");
    console().io().injectFault(model::IoFault::failing(model::IoCall::Rename, "SAVESTATE", -1, failing));
    console().io().injectFault(model::IoFault::failing(model::IoCall::Rename, "SAVESTATE", -1, failing + 1));
    velmora::menuState().ui.slots.slotCursor = 1;
    velmora::swapSlots(0, 0);
    console().io().clearFaults();
    ASSERT_TRUE(fileExists(inStateDir("statestmp_0.txt"))) << "the exchange is left half done";

    EXPECT_EQ(quickSave(), ambervale::kOutcomeDone);
    auto text = [&](const std::string& path) {
      const std::vector<u8> bytes = readFile(path);
      return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text(statePath('d')), "state one");
    EXPECT_EQ(text(shotPath('d')), "picture one");
    EXPECT_GT(readFile(statePath('u')).size(), 0x100u);
    EXPECT_GT(readFile(shotPath('u')).size(), 0x100u);
    // What the save replaced in slot 1 is its previous generation.
    EXPECT_EQ(text(statePath('1')), "state two");
    EXPECT_EQ(text(shotPath('1')), "picture two");
    EXPECT_EQ(folderNames(),
              "ABCD12345_1.bin ABCD12345_1.bmp ABCD12345_d.bin ABCD12345_d.bmp ABCD12345_u.bin ABCD12345_u.bmp");
    sceIoRemove(statePath('1').c_str());
    sceIoRemove(shotPath('1').c_str());
  }
}

}  // namespace
}  // namespace scenario_test
