// Power cuts at every I/O call of a save (the menu's picture and the engine's
// state), an exchange and a delete: the console stops after call N and boots
// again on the same stick, where the menu's recovery (before it lists a set)
// or the engine's (when it starts) finds every slot holding its old state
// with its old picture, or its new state with its new picture, and nothing
// left under a passing name. The images are small fakes: the engine's write
// path looks at the header's rules, not at what the blocks expand to.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/engine_state.h"
#include "stick/folder_recovery.h"
#include "engine/state_files.h"
#include "stick/state_image.h"
#include "stick/state_outcome.h"
#include "menu/core/menu_state.h"
#include "menu/shots/bmp_format.h"
#include "menu/shots/screenshot.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_state.h"
#include "model/config.h"
#include "model/console.h"
#include "model/io/io.h"
#include "platform/address.h"
#include "platform/memory_map.h"

namespace slots_test {
namespace {

namespace fs = std::filesystem;
using namespace velmora;

constexpr char kStateDir[] = "ms0:/PSP/SAVESTATE";
constexpr char kGameId[] = "ABCD12345";
constexpr char kMissing[] = "<missing>";
// Every name a save or an exchange passes through.
constexpr const char* kPassingNames[] = {".new", ".old", ".bmn", ".bmo", ".bmv"};
constexpr const char* kSpareNames[] = {"statestmp_0.bin", "statestmp_0.bmp", "statestmp_0.txt"};

enum class Recovery { kMenu, kEngine };

const char* recoveryName(Recovery way) { return way == Recovery::kMenu ? "menu" : "engine"; }

// One slot as the stick holds it: state and picture contents, or kMissing.
struct SlotFiles {
  std::string state;
  std::string picture;
  bool operator==(const SlotFiles&) const = default;
};

// A slot without a state shows no picture, whatever lies under its name (the
// menu removes such a picture before it lists the set).
SlotFiles asShown(SlotFiles files) {
  if (files.state == kMissing) files.picture = kMissing;
  return files;
}

std::ostream& operator<<(std::ostream& out, const SlotFiles& files) {
  auto shortly = [](const std::string& s) { return s.size() > 24 ? s.substr(0, 8) + "...(" + std::to_string(s.size()) + ")" : s; };
  return out << "{" << shortly(files.state) << ", " << shortly(files.picture) << "}";
}

// A stick that outlives the consoles booted on it.
class PowerCuts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string label = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : label) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // One per process: the same test may run in another build at the same time.
    stick_ = fs::path(::testing::TempDir()) / ("power_cuts_" + label + "_" + std::to_string(::getpid()));
    fs::remove_all(stick_);
  }
  void TearDown() override {
    console_.reset();
    fs::remove_all(stick_);
  }

  // A fresh stick with these slots (letter -> files), a console on it.
  void freshStick(const std::vector<std::pair<char, SlotFiles>>& slots) {
    console_.reset();
    fs::remove_all(stick_);
    resetStick(slots);
    boot();
  }
  // Boots a console on the stick as it is (the power came back).
  void boot() {
    console_.reset();
    model::ConsoleConfig config;
    config.memoryStick = stick_;
    console_ = std::make_unique<model::Console>(config);
    CoreState& core = menuState().core;
    std::memset(core.stateDir, 0, sizeof core.stateDir);
    std::strcpy(core.stateDir, kStateDir);
    std::memset(core.gameId, 0, sizeof core.gameId);
    std::strcpy(core.gameId, kGameId);
  }
  model::Io& io() { return console_->io(); }

  static std::string name(char letter, const char* extension) {
    return std::string(kGameId) + "_" + letter + "." + extension;
  }
  static std::string consolePath(char letter, const char* extension) {
    return std::string(kStateDir) + "/" + name(letter, extension);
  }
  fs::path hostFolder() const { return stick_ / "PSP" / "SAVESTATE"; }
  void writeHost(const std::string& file, const std::string& content) {
    std::ofstream(hostFolder() / file, std::ios::binary) << content;
  }
  std::string readHost(const std::string& file) const {
    std::error_code error;
    const auto size = fs::file_size(hostFolder() / file, error);
    if (error) return kMissing;
    std::string content(size, '\0');
    std::ifstream(hostFolder() / file, std::ios::binary).read(content.data(), static_cast<std::streamsize>(size));
    return content;
  }
  SlotFiles slot(char letter) const { return {readHost(name(letter, "bin")), readHost(name(letter, "bmp"))}; }

  // After the reboot: recovery the menu's way or the engine's.
  void recover(Recovery way) {
    if (way == Recovery::kMenu) {
      listSlots(0);
    } else {
      ambervale::slotfiles::recoverStateFolder(kStateDir, "");
    }
  }
  // Nothing is left under a passing or spare name.
  void expectNoLeftovers() const {
    for (const auto& entry : fs::directory_iterator(hostFolder())) {
      const std::string file = entry.path().filename().string();
      for (const char* passing : kPassingNames) EXPECT_EQ(file.find(passing), std::string::npos) << file;
      for (const char* spare : kSpareNames) EXPECT_NE(file, spare);
    }
  }

  // Runs `operation` with the power cut after call 0, 1, 2, ... until one run
  // completes without the cut; after each cut boots again, recovers and lets
  // `check` look. Returns the number of cut points tried.
  template <typename Operation, typename Check>
  u32 everyCutPoint(const std::vector<std::pair<char, SlotFiles>>& slots, Recovery way, Operation operation,
                    Check check) {
    for (u32 cut = 0;; ++cut) {
      SCOPED_TRACE(testing::Message() << "power cut after call " << cut << ", recovered by the " << recoveryName(way));
      freshStick(slots);
      io().cutPowerAfter(cut);
      operation();
      const bool wasCut = io().powerCut();
      boot();
      recover(way);
      check(wasCut);
      expectNoLeftovers();
      if (!wasCut) return cut;
      if (cut > 200) {
        ADD_FAILURE() << "the operation never ended";
        return cut;
      }
    }
  }

  // The same, and the recovery after each cut is itself cut after each of its
  // calls, before a last one runs whole. One console serves every pair (a
  // new cut stands for the reboot: the calls before it are what counts).
  // Returns the pairs of cut points tried.
  template <typename Operation, typename Check>
  u32 everyCutPointOfOperationAndRecovery(const std::vector<std::pair<char, SlotFiles>>& slots, Operation operation,
                                          Check check) {
    constexpr u32 kNoCut = 0xffffffffu;
    u32 pairs = 0;
    for (u32 cut = 0;; ++cut) {
      bool operationCut = false;
      for (u32 recoveryCut = 0;; ++recoveryCut, ++pairs) {
        SCOPED_TRACE(testing::Message() << "operation cut after call " << cut << ", its recovery after call "
                                        << recoveryCut);
        if (console_ == nullptr) {
          freshStick(slots);
        } else {
          resetStick(slots);
        }
        io().cutPowerAfter(cut);
        operation();
        operationCut = io().powerCut();
        io().cutPowerAfter(recoveryCut);
        recover(Recovery::kMenu);
        const bool recoveryCutShort = io().powerCut();
        io().cutPowerAfter(kNoCut);
        recover(Recovery::kMenu);
        check();
        expectNoLeftovers();
        if (!recoveryCutShort || recoveryCut > 200) break;
      }
      if (!operationCut || cut > 200) return pairs;
    }
  }
  // The stick's state folder holds these slots and nothing else.
  void resetStick(const std::vector<std::pair<char, SlotFiles>>& slots) {
    fs::remove_all(hostFolder());
    fs::create_directories(hostFolder());
    for (const auto& [letter, files] : slots) {
      if (files.state != kMissing) writeHost(name(letter, "bin"), files.state);
      if (files.picture != kMissing) writeHost(name(letter, "bmp"), files.picture);
    }
  }

  fs::path stick_;
  std::unique_ptr<model::Console> console_;
};

// ---- Save ----------------------------------------------------------------

constexpr char kOldState[] = "old state of slot u";
constexpr char kOldPicture[] = "old picture of slot u";
constexpr u32 kFakeBlockBytes = 0x40;

// A small image in the snapshot area whose blocks are filled with `tag`.
void putFakeImage(u8 tag) {
  auto* header = platform::toPointer<ambervale::StateImage>(ambervale::kSnapshotArea);
  std::memset(header, 0, sizeof *header);
  header->magicA = ambervale::suspend::kMagicA;
  header->magicB = ambervale::suspend::kMagicB;
  header->marker = 3;
  header->block1Offset = ambervale::suspend::kBlock1Offset;
  header->block1Length = kFakeBlockBytes;
  header->block2Offset = ambervale::suspend::block2OffsetFor(kFakeBlockBytes);
  header->block2Length = kFakeBlockBytes;
  u8* image = platform::toPointer<u8>(ambervale::kSnapshotArea);
  std::memset(image + header->block1Offset, tag, header->block2Offset + kFakeBlockBytes - header->block1Offset);
}

bool isNewState(const std::string& state) {
  return state.size() == ambervale::suspend::block2OffsetFor(kFakeBlockBytes) + kFakeBlockBytes &&
         state[ambervale::suspend::kBlock1Offset] == 'N';
}
bool isNewPicture(const std::string& picture) { return picture.size() == bmp::kShotFileBytes; }

struct SaveCase {
  const char* what;
  SlotFiles before;
  bool newPicture;  // the menu's screenshot could be taken
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.what; }

// The menu's picture (.bmn) and then the engine's write, as a save does them;
// the engine's outcome.
s32 saveSlotU(bool withPicture) {
  if (withPicture) {
    std::vector<u8> block(bmp::kShotFileBytes);
    writeScreenshotBmp(platform::kVideoMemory, block.data(), 3,
                       (std::string(kStateDir) + "/ABCD12345_u.bmn").c_str());
  }
  putFakeImage('N');
  ambervale::EngineState& engine = ambervale::engineState();
  std::snprintf(engine.statePath, sizeof engine.statePath, "%s/ABCD12345_u.bin", kStateDir);
  return ambervale::writeImageToStateFile();
}

// The slot holds what it held, or the new state with the new picture (none
// when the menu could take none).
void expectOldOrNew(const SlotFiles& now, const SlotFiles& before, bool newPicture) {
  if (isNewState(now.state)) {
    if (newPicture) {
      EXPECT_TRUE(isNewPicture(now.picture) || now.picture == kMissing) << now;
    } else {
      EXPECT_EQ(now.picture, kMissing) << now;
    }
  } else {
    EXPECT_EQ(now, before);
  }
}

class SaveCuts : public PowerCuts, public ::testing::WithParamInterface<std::tuple<SaveCase, Recovery>> {};

TEST_P(SaveCuts, EverySlotHoldsItsOldOrItsNewStateWithThatMomentsPicture) {
  const auto& [c, way] = GetParam();
  const SlotFiles other{"state of slot d", "picture of slot d"};
  const u32 points = everyCutPoint({{'u', c.before}, {'d', other}}, way, [&] { saveSlotU(c.newPicture); },
                                   [&](bool wasCut) {
                                     const SlotFiles now = slot('u');
                                     expectOldOrNew(now, c.before, c.newPicture);
                                     // Past the picture's own write, its absence would be a loss.
                                     if (isNewState(now.state) && c.newPicture) {
                                       EXPECT_TRUE(isNewPicture(now.picture));
                                     }
                                     if (!wasCut) {
                                       EXPECT_TRUE(isNewState(now.state)) << "with the power on it saves";
                                     }
                                     EXPECT_EQ(slot('d'), other);
                                   });
  EXPECT_GE(points, 8u);
  RecordProperty("cut_points", static_cast<int>(points));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveCuts,
    ::testing::Combine(::testing::Values(SaveCase{"full slot", {kOldState, kOldPicture}, true},
                                         SaveCase{"empty slot", {kMissing, kMissing}, true},
                                         SaveCase{"state without picture", {kOldState, kMissing}, true},
                                         SaveCase{"no new picture", {kOldState, kOldPicture}, false}),
                       ::testing::Values(Recovery::kMenu, Recovery::kEngine)),
    [](const auto& p) {
      std::string label = std::string(std::get<0>(p.param).what) + "_" + recoveryName(std::get<1>(p.param));
      for (char& ch : label) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return label;
    });

// Each call of the save failing alone (the stick refuses one call and then
// works again): the outcome says "written" exactly when the new state is in
// place, and after the menu's recovery the slot is whole.
TEST_F(PowerCuts, ASingleFailedCallOfASaveIsReportedAndLeavesTheSlotWhole) {
  const SlotFiles before{kOldState, kOldPicture};
  for (u32 calls = 0;; ++calls) {
    SCOPED_TRACE(testing::Message() << "call " << calls + 1 << " fails");
    freshStick({{'u', before}});
    io().failOneCallAfter(calls);
    const s32 outcome = saveSlotU(true);
    const bool failed = io().powerCut();
    const SlotFiles now = slot('u');
    EXPECT_EQ(outcome == ambervale::kOutcomeDone, isNewState(now.state)) << outcome;
    if (outcome != ambervale::kOutcomeDone) {
      EXPECT_EQ(outcome, ambervale::kOutcomeWriteFailed);
    }
    listSlots(0);
    expectOldOrNew(slot('u'), before, true);
    expectNoLeftovers();
    if (!failed || calls > 200) break;
  }
}

TEST_F(PowerCuts, ASavesRecoveryCutShortIsTakenUpByTheNext) {
  const SlotFiles before{kOldState, kOldPicture};
  const SlotFiles none{kMissing, kMissing};
  const u32 pairs = everyCutPointOfOperationAndRecovery(
      {{'u', before}}, [] { saveSlotU(true); },
      [&] {
        const SlotFiles now = slot('u');
        expectOldOrNew(now, before, true);
        // UndoLast: the state the save replaced is the previous generation.
        EXPECT_EQ(asShown(slot('1')), isNewState(now.state) ? before : none);
      });
  RecordProperty("cut_pairs", static_cast<int>(pairs));
}

// An image the engine could not read back whole (longer than one load reads)
// is never written: the save is reported as failed and the slot is left as
// it was, its new picture gone.
TEST_F(PowerCuts, AnImageOverTheLimitIsNotWrittenAndIsReported) {
  const SlotFiles before{kOldState, kOldPicture};
  freshStick({{'u', before}});
  writeHost(name('u', "bmn"), "the new picture");
  putFakeImage('N');
  auto* header = platform::toPointer<ambervale::StateImage>(ambervale::kSnapshotArea);
  header->block2Length = ambervale::kLongestLoadableFile - header->block2Offset + 1;
  ambervale::EngineState& engine = ambervale::engineState();
  std::snprintf(engine.statePath, sizeof engine.statePath, "%s/ABCD12345_u.bin", kStateDir);
  EXPECT_EQ(ambervale::writeImageToStateFile(), ambervale::kOutcomeWriteFailed);
  EXPECT_EQ(slot('u'), before);
  expectNoLeftovers();
}

// ---- The previous generation of a save ------------------------------------

// What slot 1 keeps as its previous generation ('1') after a save of it: the
// state and picture the save replaced, or nothing when it held no state.
SlotFiles keptAsPrevious(const SlotFiles& before) { return asShown(before); }

struct UndoLastSaveCase {
  const char* what;
  SlotFiles before;
  SlotFiles previousBefore;
};

void PrintTo(const UndoLastSaveCase& c, std::ostream* out) { *out << c.what; }

class UndoLastSaveCuts : public PowerCuts,
                         public ::testing::WithParamInterface<std::tuple<UndoLastSaveCase, Recovery>> {};

// At every cut point the slot and its previous generation are one of two
// pairs: the old state with the generation it had, or the new state with the
// old state as its generation; every state keeps its own picture.
TEST_P(UndoLastSaveCuts, TheSlotAndItsPreviousGenerationMoveTogether) {
  const auto& [c, way] = GetParam();
  const SlotFiles other{"state of slot d", "picture of slot d"};
  const SlotFiles otherPrevious{"previous state of slot d", "previous picture of slot d"};
  const u32 points = everyCutPoint(
      {{'u', c.before}, {'1', c.previousBefore}, {'d', other}, {'2', otherPrevious}}, way, [] { saveSlotU(true); },
      [&](bool wasCut) {
        const SlotFiles now = slot('u');
        const SlotFiles previous = asShown(slot('1'));
        if (isNewState(now.state)) {
          EXPECT_TRUE(isNewPicture(now.picture)) << now;
          EXPECT_EQ(previous, keptAsPrevious(c.before));
        } else {
          EXPECT_EQ(now, c.before);
          EXPECT_EQ(previous, asShown(c.previousBefore));
        }
        if (!wasCut) {
          EXPECT_TRUE(isNewState(now.state)) << "with the power on it saves";
        }
        EXPECT_EQ(slot('d'), other);
        EXPECT_EQ(slot('2'), otherPrevious);
      });
  EXPECT_GE(points, 10u);
  RecordProperty("cut_points", static_cast<int>(points));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UndoLastSaveCuts,
    ::testing::Combine(
        ::testing::Values(
            UndoLastSaveCase{"first save over a state", {kOldState, kOldPicture}, {kMissing, kMissing}},
            UndoLastSaveCase{"a generation is replaced", {kOldState, kOldPicture}, {"older state", "older picture"}},
            UndoLastSaveCase{"state without picture", {kOldState, kMissing}, {"older state", "older picture"}},
            UndoLastSaveCase{"generation without picture", {kOldState, kOldPicture}, {"older state", kMissing}},
            UndoLastSaveCase{"empty slot keeps no generation", {kMissing, kMissing}, {"older state", "older picture"}}),
        ::testing::Values(Recovery::kMenu, Recovery::kEngine)),
    [](const auto& p) {
      std::string label = std::string(std::get<0>(p.param).what) + "_" + recoveryName(std::get<1>(p.param));
      for (char& ch : label) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return label;
    });

// Putting the previous generation back is an exchange of the slot with it:
// at every cut point both keep their files or both have the other's.
class UndoLastPutBackCuts : public PowerCuts, public ::testing::WithParamInterface<std::tuple<bool, Recovery>> {};

TEST_P(UndoLastPutBackCuts, TheSlotAndItsPreviousGenerationKeepOrTradeTheirFiles) {
  const auto& [pictures, way] = GetParam();
  const SlotFiles current{"current state", pictures ? "current picture" : kMissing};
  const SlotFiles previous{"previous state", "previous picture"};
  const u32 points = everyCutPoint({{'u', current}, {'1', previous}}, way,
                                   [] {
                                     menuState().ui.slots.slotCursor = 0;
                                     putBackPrevious(0);
                                   },
                                   [&](bool wasCut) {
                                     const SlotFiles nowSlot = slot('u');
                                     const SlotFiles nowPrevious = slot('1');
                                     const bool kept = nowSlot == current && nowPrevious == previous;
                                     const bool traded = nowSlot == previous && nowPrevious == current;
                                     EXPECT_TRUE(kept || traded) << nowSlot << " " << nowPrevious;
                                     if (!wasCut) {
                                       EXPECT_TRUE(traded);
                                     }
                                   });
  RecordProperty("cut_points", static_cast<int>(points));
}

INSTANTIATE_TEST_SUITE_P(Table, UndoLastPutBackCuts,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(Recovery::kMenu, Recovery::kEngine)),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param) ? "both_pictures_" : "one_picture_") +
                                  recoveryName(std::get<1>(p.param));
                         });

// A delete takes the previous generation along: each of the two keeps its
// state and picture or loses both, and with the power on both go.
TEST_F(PowerCuts, UndoLastADeleteCutAnywhereLeavesEachGenerationWholeOrGone) {
  const SlotFiles current{kOldState, kOldPicture};
  const SlotFiles previous{"previous state", "previous picture"};
  const SlotFiles gone{kMissing, kMissing};
  everyCutPoint({{'u', current}, {'1', previous}}, Recovery::kMenu,
                [] {
                  menuState().ui.slots.slotCursor = 0;
                  deleteSlot(0);
                },
                [&](bool wasCut) {
                  const SlotFiles nowSlot = asShown(slot('u'));
                  const SlotFiles nowPrevious = asShown(slot('1'));
                  EXPECT_TRUE(nowSlot == current || nowSlot == gone) << nowSlot;
                  EXPECT_TRUE(nowPrevious == previous || nowPrevious == gone) << nowPrevious;
                  if (!wasCut) {
                    EXPECT_EQ(nowSlot, gone);
                    EXPECT_EQ(nowPrevious, gone);
                  }
                });
}

// ---- Exchange ------------------------------------------------------------

class ExchangeCuts : public PowerCuts, public ::testing::WithParamInterface<std::tuple<u32, Recovery>> {};

// Slot 1 ('u') with slot 2 ('d'); the presence bits say which of A's state,
// A's picture, B's state and B's picture exist.
TEST_P(ExchangeCuts, BothSlotsKeepTheirFilesOrBothHaveTheOthers) {
  const auto& [presence, way] = GetParam();
  auto file = [&](u32 bit, const char* content) { return (presence >> bit) & 1 ? std::string(content) : kMissing; };
  const SlotFiles a{file(0, "state one"), file(1, "picture one")};
  const SlotFiles b{file(2, "state two"), file(3, "picture two")};
  const SlotFiles other{"state nine", "picture nine"};
  const u32 points = everyCutPoint({{'u', a}, {'d', b}, {'s', other}}, way,
                                   [&] {
                                     menuState().ui.slots.slotCursor = 1;
                                     swapSlots(0, 0);
                                   },
                                   [&](bool wasCut) {
                                     const SlotFiles nowA = asShown(slot('u'));
                                     const SlotFiles nowB = asShown(slot('d'));
                                     const bool kept = nowA == asShown(a) && nowB == asShown(b);
                                     const bool exchanged = nowA == asShown(b) && nowB == asShown(a);
                                     EXPECT_TRUE(kept || exchanged) << nowA << " " << nowB;
                                     if (!wasCut) {
                                       EXPECT_TRUE(exchanged);
                                     }
                                     EXPECT_EQ(slot('s'), other);
                                   });
  RecordProperty("cut_points", static_cast<int>(points));
}

INSTANTIATE_TEST_SUITE_P(Table, ExchangeCuts,
                         ::testing::Combine(::testing::Range(0u, 16u),
                                            ::testing::Values(Recovery::kMenu, Recovery::kEngine)),
                         [](const auto& p) {
                           const u32 bits = std::get<0>(p.param);
                           std::string label = "A";
                           label += (bits & 1) ? "s" : "_";
                           label += (bits & 2) ? "p" : "_";
                           label += "_B";
                           label += (bits & 4) ? "s" : "_";
                           label += (bits & 8) ? "p" : "_";
                           return label + "_" + recoveryName(std::get<1>(p.param));
                         });

TEST_F(PowerCuts, AnExchangesRecoveryCutShortIsTakenUpByTheNext) {
  const SlotFiles a{"state one", "picture one"};
  const SlotFiles b{"state two", kMissing};
  const u32 pairs = everyCutPointOfOperationAndRecovery(
      {{'u', a}, {'d', b}},
      [] {
        menuState().ui.slots.slotCursor = 1;
        swapSlots(0, 0);
      },
      [&] {
        const SlotFiles nowA = slot('u');
        const SlotFiles nowB = slot('d');
        EXPECT_TRUE((nowA == a && nowB == b) || (nowA == b && nowB == a)) << nowA << " " << nowB;
      });
  RecordProperty("cut_pairs", static_cast<int>(pairs));
}

// ---- Delete --------------------------------------------------------------

class DeleteCuts : public PowerCuts, public ::testing::WithParamInterface<std::tuple<bool, Recovery>> {};

TEST_P(DeleteCuts, TheSlotKeepsStateAndPictureOrLosesBoth) {
  const auto& [withPicture, way] = GetParam();
  const SlotFiles before{kOldState, withPicture ? kOldPicture : kMissing};
  everyCutPoint({{'u', before}}, way,
                [&] {
                  menuState().ui.slots.slotCursor = 0;
                  deleteSlot(0);
                },
                [&](bool wasCut) {
                  const SlotFiles now = asShown(slot('u'));
                  const SlotFiles gone{kMissing, kMissing};
                  EXPECT_TRUE(now == before || now == gone) << now;
                  if (!wasCut) {
                    EXPECT_EQ(now, gone);
                  }
                });
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteCuts,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(Recovery::kMenu, Recovery::kEngine)),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param) ? "with_picture_" : "without_picture_") +
                                  recoveryName(std::get<1>(p.param));
                         });

}  // namespace
}  // namespace slots_test
