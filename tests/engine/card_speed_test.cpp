// Time that passes during a save and a load on each card speed: the file's
// write and read take the card's time, after the wake-up and the engine's
// settling delay, and the request ends only then; a card not ready after the
// wake-up delays the write further, and the save still ends done.
#include <filesystem>
#include <tuple>

#include "engine/engine.h"
#include "stick/state_outcome.h"
#include "engine_fixture.h"
#include "model/io/card_speeds.h"
#include "model/kernel/power.h"

namespace engine_test {
namespace {

// The engine's pause between the resume and the write.
constexpr u64 kWriteDelayUs = 600'000;

class CardSpeedSaves : public EngineScenario,
                       public ::testing::WithParamInterface<std::tuple<model::CardKind, u64>> {
 protected:
  // Runs until the request has ended; the time it took.
  u64 untilDone() {
    const u64 from = console().now();
    EXPECT_TRUE(console().runUntil(
        [] { return ambervale::pspLsGetLastResult() != ambervale::kOutcomePending; }, 60'000'000));
    return console().now() - from;
  }
};

TEST_P(CardSpeedSaves, TheFilesWriteAndReadTakeTheCardsTime) {
  const auto [kind, notReady] = GetParam();
  const model::CardSpeed& speed = model::cardSpeed(kind);
  model::ConsoleConfig config = defaultConfig();
  config.card = kind;
  config.cardNotReadyAfterWakeUs = notReady;
  boot(config);

  ASSERT_EQ(ambervale::pspLsSaveState('u', 0), 0);
  const u64 asked = console().now();
  const u64 saving = untilDone();
  ASSERT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeDone);
  const u64 bytes = std::filesystem::file_size(hostPath(statePath('u')));
  ASSERT_TRUE(console().power().lastWake().has_value());
  const u64 afterWake = asked + saving - *console().power().lastWake();
  // The resume, the settling delay (or the card coming up, if longer) and the
  // write of the whole file at the card's rate.
  const u64 settled = notReady > kWriteDelayUs ? notReady : kWriteDelayUs;
  EXPECT_GE(afterWake, settled + model::cardMicroseconds(speed, true, bytes));
  // ...and the save's other calls on the stick (its checks and renames).
  EXPECT_LE(afterWake, settled + model::cardMicroseconds(speed, true, bytes) + 300'000 + 60 * speed.callMicroseconds)
      << speed.name;

  console().runFor(500'000);
  ASSERT_EQ(ambervale::pspLsLoadState('u', 0), 0);
  const u64 loadAsked = console().now();
  untilDone();
  EXPECT_EQ(ambervale::pspLsGetLastResult(), ambervale::kOutcomeLoaded);
  // The file was read before the load's suspend began.
  const auto& events = console().power().events();
  u64 suspendAt = 0;
  for (const model::PowerEvent& e : events) {
    if (e.kind == model::PowerEventKind::kSuspendRequested && e.time >= loadAsked) {
      suspendAt = e.time;
      break;
    }
  }
  EXPECT_GE(suspendAt - loadAsked, model::cardMicroseconds(speed, false, bytes)) << speed.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cards, CardSpeedSaves,
    ::testing::Values(std::make_tuple(model::CardKind::kSlow, u64{0}), std::make_tuple(model::CardKind::kTypical, u64{0}),
                      std::make_tuple(model::CardKind::kFast, u64{0}),
                      std::make_tuple(model::CardKind::kTypical, u64{1'500'000})),
    [](const ::testing::TestParamInfo<std::tuple<model::CardKind, u64>>& param) {
      const std::string name = model::cardSpeed(std::get<0>(param.param)).name;
      return std::get<1>(param.param) == 0 ? name : name + "_not_ready_after_wake";
    });

}  // namespace
}  // namespace engine_test
