// Power cuts at every I/O call of a save (the menu's picture and the engine's
// state), an exchange and a delete: the console stops after call N and boots
// again on the same stick, where the menu's recovery (before it lists a set)
// or the engine's (when it starts) finds every slot holding its old state
// with its old picture, or its new state with its new picture, and nothing
// left under a passing name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/menu/ui/slots/stick_fixture.h"

namespace slots_test {
namespace {

using namespace cuts;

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

// ---- Saves and deletes after something was left half done ------------------

class AfterHalfDoneExchange : public PowerCuts, public ::testing::WithParamInterface<std::tuple<u32, Recovery>> {};

// A save of slot 1 after its exchange with slot 2 was left half done (no
// listing between): the exchange is finished whatever call the save is cut
// at, and slot 1 holds the state it got from slot 2 or the new one.
TEST_P(AfterHalfDoneExchange, ASaveCutAnywhereFinishesTheExchangeAndKeepsOldOrNew) {
  const auto& [failing, way] = GetParam();
  const SlotFiles one{"state one", "picture one"};
  const SlotFiles two{"state two", "picture two"};
  everyCutPointAfter({{'u', one}, {'d', two}}, way, [&] { halfDoneExchange(failing); }, [] { saveSlotU(true); },
                     [&](bool wasCut) {
                       EXPECT_EQ(slot('d'), one);
                       expectOldOrNew(slot('u'), two, true);
                       if (!wasCut) {
                         EXPECT_TRUE(isNewState(slot('u').state));
                       }
                     });
}

INSTANTIATE_TEST_SUITE_P(Table, AfterHalfDoneExchange,
                         ::testing::Combine(::testing::Range(2u, 7u),
                                            ::testing::Values(Recovery::kMenu, Recovery::kEngine)),
                         [](const auto& p) {
                           return "rename_" + std::to_string(std::get<0>(p.param)) + "_fails_" +
                                  recoveryName(std::get<1>(p.param));
                         });

class DeleteAfterHalfDoneSave : public PowerCuts, public ::testing::WithParamInterface<Recovery> {};

// A save cut at any call, then (the power back, no listing) a delete of the
// slot cut at any call: the slot is empty, or holds the old state or the new
// one with that moment's picture; a delete that ran whole leaves it empty.
TEST_P(DeleteAfterHalfDoneSave, TheSlotIsEmptyOrWholeWhereverEitherIsCut) {
  const SlotFiles before{kOldState, kOldPicture};
  const SlotFiles gone{kMissing, kMissing};
  u32 pairs = 0;
  for (u32 saveCut = 0;; ++saveCut) {
    bool saveWasCut = false;
    const u32 points = everyCutPointAfter(
        {{'u', before}}, GetParam(),
        [&] {
          io().cutPowerAfter(saveCut);
          saveSlotU(true);
          saveWasCut = io().powerCut();
        },
        [] {
          menuState().ui.slots.slotCursor = 0;
          deleteSlot(0);
        },
        [&](bool wasCut) {
          const SlotFiles now = asShown(slot('u'));
          if (now != gone) expectOldOrNew(now, before, true);
          if (!wasCut) {
            EXPECT_EQ(now, gone);
          }
        });
    pairs += points + 1;
    if (!saveWasCut || saveCut > 200) break;
  }
  RecordProperty("cut_pairs", static_cast<int>(pairs));
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteAfterHalfDoneSave, ::testing::Values(Recovery::kMenu, Recovery::kEngine),
                         [](const auto& p) { return std::string(recoveryName(p.param)); });

// A save of slot 3 ('l') cut at any call and an exchange of slots 1 and 2
// left half done, both on the stick at once; their recovery is cut at every
// call of its own and then runs whole: slot 3 is old or new, slots 1 and 2
// are exchanged.
TEST_F(PowerCuts, AHalfDoneSaveAndAHalfDoneExchangeAreRecoveredTogether) {
  const SlotFiles one{"state one", "picture one"};
  const SlotFiles two{"state two", "picture two"};
  const SlotFiles three{"state three", "picture three"};
  constexpr u32 kNoCut = 0xffffffffu;
  u32 pairs = 0;
  // Cut points of the save that leave the same files lead to the same
  // recovery: each is tried once.
  std::set<std::string> seen;
  for (u32 saveCut = 0;; ++saveCut) {
    bool saveWasCut = false;
    for (u32 recoveryCut = 0;; ++recoveryCut, ++pairs) {
      SCOPED_TRACE(testing::Message() << "save cut after call " << saveCut << ", recovery after call " << recoveryCut);
      if (console_ == nullptr) {
        freshStick({});
      }
      io().cutPowerAfter(kNoCut);
      resetStick({{'u', one}, {'d', two}, {'l', three}});
      io().cutPowerAfter(saveCut);
      saveSlot('l', true);
      saveWasCut = io().powerCut();
      io().cutPowerAfter(kNoCut);
      if (recoveryCut == 0 && !seen.insert(folderSignature()).second) break;
      halfDoneExchange(4);
      io().cutPowerAfter(recoveryCut);
      recover(Recovery::kMenu);
      const bool recoveryWasCut = io().powerCut();
      io().cutPowerAfter(kNoCut);
      recover(recoveryCut % 2 == 0 ? Recovery::kMenu : Recovery::kEngine);
      EXPECT_EQ(slot('u'), two);
      EXPECT_EQ(slot('d'), one);
      expectOldOrNew(slot('l'), three, true);
      expectNoLeftovers();
      if (!recoveryWasCut || recoveryCut > 200) break;
    }
    if (!saveWasCut || saveCut > 200) break;
  }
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
