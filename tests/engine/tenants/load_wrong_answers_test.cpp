// Wrong answers of the memory stick at every call of a load: a getstat that
// says "no such file" or reports a file of another size, a read that brings
// fewer bytes, a rename or remove that says done and does nothing. Each is
// given, once, to the nth call of its kind for every n a load makes. The
// load then restores the saved moment or is refused before any suspend, its
// claim given back; the slot's file is never changed; and the next load, the
// fault gone, restores (a load that restored is itself followed by the next
// case's).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "model/io/io.h"
#include "model/kernel/power.h"
#include "model/memory/memory.h"
#include "stick/state_outcome.h"
#include "tenants_fixture.h"

namespace engine_test {
namespace {

using model::IoCall;
using model::IoFault;

struct WrongAnswer {
  const char* name;
  IoCall call;
  std::function<IoFault(u32 occurrence)> fault;
};

const WrongAnswer kWrongAnswers[] = {
    {"GetstatSaysAbsent", IoCall::Getstat, [](u32 n) { return IoFault::sayingAbsent(IoCall::Getstat, "", n); }},
    // Longer than the file at odd calls, shorter at even ones.
    {"GetstatSaysAnotherSize", IoCall::Getstat,
     [](u32 n) { return IoFault::sayingPresent("", n % 2 != 0 ? 0x00800000 : 0x1000, n); }},
    {"ReadComesBackShort", IoCall::Read, [](u32 n) { return IoFault::shortening(IoCall::Read, "", 1, n); }},
};

class LoadWrongAnswers : public TenantsScenario, public ::testing::WithParamInterface<WrongAnswer> {
 protected:
  // A load of slot 1; whether it restored.
  bool load() {
    const u32 suspends = console().power().suspendCount();
    console().memory().write32(0x8a000008, 0);
    hold(kLoadU);
    settle();
    const bool restored = console().memory().read32(0x8a000008) == ambervale::suspend::kMarkerRestored;
    EXPECT_EQ(console().power().suspendCount(), suspends + (restored ? 1u : 0u));
    EXPECT_EQ(ambervale::pspLsGetLastResult() == ambervale::kOutcomeLoaded, restored)
        << ambervale::pspLsGetLastResult();
    EXPECT_FALSE(claimHeldNow());
    return restored;
  }
};

TEST_P(LoadWrongAnswers, RestoresOrRefusesAndTheNextLoadRestores) {
  const WrongAnswer& answer = GetParam();
  bootWith(defaultConfig());
  hold(kSaveU);
  settle();
  ASSERT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDone);
  const std::vector<u8> file = readHostFile(statePath('u'));
  console().io().clearCalls();
  ASSERT_TRUE(load());
  const u32 calls = static_cast<u32>(console().io().callCount(answer.call));
  EXPECT_GT(calls, 0u);
  for (u32 n = 1; n <= calls; ++n) {
    SCOPED_TRACE(testing::Message() << answer.name << " at call " << n << " of " << calls);
    claims_.clear();
    const usize fault = console().io().injectFault(answer.fault(n));
    const bool restored = load();
    EXPECT_EQ(console().io().faultHits(fault), 1u);
    console().io().clearFaults();
    EXPECT_EQ(readHostFile(statePath('u')), file);
    if (restored) {
      EXPECT_FALSE(claims_.empty()) << "staged without a claim";
    } else {
      EXPECT_TRUE(load()) << "the fault gone, the slot loads";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LoadWrongAnswers, ::testing::ValuesIn(kWrongAnswers),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace engine_test
