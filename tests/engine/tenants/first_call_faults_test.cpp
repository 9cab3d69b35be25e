// A load whose first I/O call fails or comes back short, once: the stick
// that refused one call must not decide how the load ends. A state made on
// another console is still refused as made elsewhere, with or without an
// earlier request in the same boot, and a good state is read into a room
// claimed for it and restored.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "stick/state_outcome.h"
#include "model/io/io.h"
#include "model/kernel/kernel_log.h"
#include "model/memory/memory.h"
#include "model/kernel/power.h"
#include "tenants_fixture.h"

namespace engine_test {
namespace {

using namespace ambervale;

struct FirstCall {
  const char* name;
  // Armed just before the load, for the slot's state file ("_d.bin").
  std::function<void(model::Io&, const std::string& file)> arm;
};

const FirstCall kFirstCalls[] = {
    {"AnyCall", [](model::Io& io, const std::string&) { io.failOneCallAfter(0); }},
    {"Getstat",
     [](model::Io& io, const std::string& file) {
       io.injectFault(model::IoFault::failing(model::IoCall::Getstat, file, static_cast<s32>(0x80010005)));
     }},
    {"Open",
     [](model::Io& io, const std::string& file) {
       io.injectFault(model::IoFault::failing(model::IoCall::Open, file, static_cast<s32>(0x80010005)));
     }},
    {"Read",
     [](model::Io& io, const std::string& file) {
       io.injectFault(model::IoFault::failing(model::IoCall::Read, file, static_cast<s32>(0x80010005)));
     }},
    {"ReadOneByteShort",
     [](model::Io& io, const std::string& file) {
       io.injectFault(model::IoFault::shortening(model::IoCall::Read, file, 1));
     }},
};

class FirstCallFault : public TenantsScenario,
                       public ::testing::WithParamInterface<std::tuple<FirstCall, bool>> {};

TEST_P(FirstCallFault, AStateMadeElsewhereIsStillRefusedAsSuch) {
  const auto& [call, earlierRequest] = GetParam();
  bootWith(defaultConfig());
  if (earlierRequest) {
    hold(kSaveU);
    settle();
    ASSERT_EQ(pspLsGetLastResult(), kOutcomeDone);
  }
  origin::OriginFacts recorded = runningOrigin();
  recorded.model = 3;
  writeMadeUpState(statePath('d'), &recorded);
  const u32 suspends = console().power().suspendCount();

  call.arm(console().io(), "_d.bin");
  hold(platform::kButtonLTrigger | platform::kButtonDown);
  settle(1'000'000);
  EXPECT_EQ(pspLsGetLastResult(), kOutcomeMadeElsewhere);
  EXPECT_EQ(console().power().suspendCount(), suspends);
  EXPECT_NE(console().memory().read32(0x8a000008), suspend::kMarkerRestored);
  EXPECT_FALSE(claimHeldNow());
}

TEST_P(FirstCallFault, AGoodStateIsReadIntoItsClaimAndRestored) {
  const auto& [call, earlierRequest] = GetParam();
  bootWith(defaultConfig());
  hold(kSaveU);
  settle();
  ASSERT_EQ(pspLsGetLastResult(), kOutcomeDone);
  if (earlierRequest) {
    // A refused load between: it leaves a room behind from its own judgement.
    hold(platform::kButtonLTrigger | platform::kButtonRight);
    settle(500'000);
  }
  claims_.clear();
  call.arm(console().io(), "_u.bin");
  hold(kLoadU);
  settle();
  EXPECT_EQ(console().memory().read32(0x8a000008), suspend::kMarkerRestored) << console().log().text();
  ASSERT_FALSE(claims_.empty()) << "the image was staged without a claim";
  EXPECT_EQ(claims_.back().name, kStagingBlock);
}

INSTANTIATE_TEST_SUITE_P(Calls, FirstCallFault, ::testing::Combine(::testing::ValuesIn(kFirstCalls), ::testing::Bool()),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).name) +
                                  (std::get<1>(param.param) ? "_AfterAnEarlierRequest" : "_FirstRequest");
                         });

}  // namespace
}  // namespace engine_test
