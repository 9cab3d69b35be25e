// Wrong answers of the memory stick at every call of a save, an exchange and
// a delete: a getstat that says "no such file" for a file that is there or
// reports one that is not, a rename or remove that says done and does
// nothing (none of the three reads a file: a read that comes back short is
// the load's, tests/engine). Each kind is given, once, to the
// nth call of its kind for every n the operation makes. Then, the fault gone,
// the menu's recovery finds every slot whole (old or new state with that
// moment's picture, both slots exchanged or neither), a save says "written"
// only when its new state is in place, nothing is left under a passing name,
// and the same operation works again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/menu/ui/slots/stick_fixture.h"

namespace slots_test {
namespace {

using namespace cuts;
using model::IoCall;
using model::IoFault;

struct WrongAnswer {
  const char* name;
  IoCall call;
  std::function<IoFault(u32 occurrence)> fault;
};

const WrongAnswer kWrongAnswers[] = {
    {"GetstatSaysAbsent", IoCall::Getstat,
     [](u32 n) { return IoFault::sayingAbsent(IoCall::Getstat, "", n); }},
    {"GetstatSaysPresent", IoCall::Getstat,
     [](u32 n) { return IoFault::sayingPresent("", 4096, n); }},
    {"RenameDoesNothing", IoCall::Rename,
     [](u32 n) { return IoFault::sayingDone(IoCall::Rename, "", n); }},
    {"RemoveDoesNothing", IoCall::Remove,
     [](u32 n) { return IoFault::sayingDone(IoCall::Remove, "", n); }},
};

class WrongAnswers : public PowerCuts, public ::testing::WithParamInterface<WrongAnswer> {
 protected:
  // Runs `operation` once cleanly to count its calls of the kind, then once
  // per call with that call answered wrongly, `check` looking after each
  // (with the operation's result) and after the operation run again. The
  // number of calls of the kind.
  template <typename Operation, typename Check>
  u32 everyCall(const std::vector<std::pair<char, SlotFiles>>& slots, Operation operation,
                Check check) {
    const WrongAnswer& answer = GetParam();
    freshStick(slots);
    io().clearCalls();
    operation();
    const u32 calls = static_cast<u32>(io().callCount(answer.call));
    // A delete renames nothing: its table of renames is empty.
    RecordProperty(std::string("calls_") + answer.name, static_cast<int>(calls));
    for (u32 n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << answer.name << " at call " << n << " of " << calls);
      io().clearFaults();
      resetStick(slots);
      const usize fault = io().injectFault(answer.fault(n));
      const s32 result = operation();
      EXPECT_EQ(io().faultHits(fault), 1u);
      io().clearFaults();
      listSlots(0);
      check(result, false);
      expectNoLeftovers();
      check(operation(), true);
      listSlots(0);
      expectNoLeftovers();
    }
    return calls;
  }
};

TEST_P(WrongAnswers, ASaveKeepsTheOldStateOrPutsTheNewOneInPlaceAndSaysWhich) {
  const SlotFiles before{kOldState, kOldPicture};
  const SlotFiles other{"state of slot d", "picture of slot d"};
  everyCall(
      {{'u', before}, {'d', other}}, [] { return saveSlotU(true); },
      [&](s32 outcome, bool again) {
        const SlotFiles now = slot('u');
        if (outcome == ambervale::kOutcomeDone) {
          EXPECT_TRUE(isNewState(now.state)) << now;
          EXPECT_TRUE(isNewPicture(now.picture)) << now;
        } else {
          EXPECT_FALSE(again) << "with the fault gone the slot saves";
          EXPECT_EQ(outcome, ambervale::kOutcomeWriteFailed);
          EXPECT_EQ(now, before);
        }
        EXPECT_EQ(slot('d'), other);
      });
}

TEST_P(WrongAnswers, AnExchangeLeavesBothSlotsOrExchangesBoth) {
  // Through the spare names, and by a lone move of the picture.
  for (const char* twosPicture : {"picture two", kMissing}) {
    SCOPED_TRACE(twosPicture);
    const SlotFiles one{"state one", "picture one"};
    const SlotFiles two{"state two", twosPicture};
    const SlotFiles nine{"state nine", "picture nine"};
    // Whole before the first run: the run again exchanges back.
    SlotFiles a = one;
    SlotFiles b = two;
    everyCall(
        {{'u', one}, {'d', two}, {'s', nine}},
        [] {
          menuState().ui.slots.slotCursor = 1;
          swapSlots(0, 0);
          return 0;
        },
        [&](s32, bool again) {
          const SlotFiles nowA = asShown(slot('u'));
          const SlotFiles nowB = asShown(slot('d'));
          const bool kept = nowA == a && nowB == b;
          const bool exchanged = nowA == b && nowB == a;
          EXPECT_TRUE(kept || exchanged) << nowA << " " << nowB;
          if (again) {
            a = one;
            b = two;
          } else {
            a = nowA;
            b = nowB;
          }
          EXPECT_EQ(slot('s'), nine);
        });
  }
}

TEST_P(WrongAnswers, ADeleteTakesStateAndPictureOrNeither) {
  const SlotFiles before{kOldState, kOldPicture};
  const SlotFiles other{"state of slot d", "picture of slot d"};
  everyCall(
      {{'u', before}, {'d', other}},
      [] {
        menuState().ui.slots.slotCursor = 0;
        deleteSlot(0);
        return 0;
      },
      [&](s32, bool again) {
        const SlotFiles now = asShown(slot('u'));
        const SlotFiles gone{kMissing, kMissing};
        if (again) {
          EXPECT_EQ(now, gone);
        } else {
          EXPECT_TRUE(now == before || now == gone) << now;
        }
        EXPECT_EQ(slot('d'), other);
      });
}

INSTANTIATE_TEST_SUITE_P(Table, WrongAnswers, ::testing::ValuesIn(kWrongAnswers),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace slots_test
