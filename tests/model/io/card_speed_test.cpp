// The memory stick's time: every call on it blocks its thread for the card's
// time at the configured speed, other threads running meanwhile; a card not
// ready after a wake-up holds every call until it is; without a card in the
// config nothing takes time.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "io_fixture.h"
#include "model/io/card_speeds.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"

namespace iotest {
namespace {

constexpr u32 kBytes = 1'000'000;

// std::nullopt stands for a console without a card. The second value is counted in microseconds
// from the wake-up, and 0 means no extra wait.
model::ConsoleConfig withCard(std::optional<model::CardKind> card, u64 notReadyAfterWake = 0) {
  model::ConsoleConfig config = sampleConfig();
  config.card = card;
  config.cardNotReadyAfterWakeUs = notReadyAfterWake;
  return config;
}

// The clock at each step of a write and a read back of kBytes, from a thread.
struct Steps {
  // Five stamps once the writer is through: before the open, after it, after the write, after the
  // close and second open, and after the read. The last close is not timed.
  std::vector<u64> at;
  u32 otherThreadRan = 0;
};

// Runs the transfer in a thread of its own, since a call on the card blocks the thread that makes
// it. Both thread bodies use this function's locals by reference, so callers only read the result
// and do not run the console further.
Steps writeAndReadBack(model::Console& console) {
  Steps steps;
  std::vector<u8> buffer(kBytes, 0x5a);
  model::Scheduler& scheduler = console.scheduler();
  // A lower number is the more urgent priority: the writer at 16 goes before the other thread at
  // 20, which gets the CPU while the writer waits.
  const SceUID id = scheduler.createThread("writer", 16, 0, [&] {
    steps.at.push_back(scheduler.now());
    const SceUID fd = sceIoOpen("ms0:/card.bin", 0x0602, 0777);
    steps.at.push_back(scheduler.now());
    EXPECT_EQ(sceIoWrite(fd, buffer.data(), kBytes), static_cast<s32>(kBytes));
    steps.at.push_back(scheduler.now());
    sceIoClose(fd);
    const SceUID in = sceIoOpen("ms0:/card.bin", platform::kIoReadOnly, 0);
    steps.at.push_back(scheduler.now());
    EXPECT_EQ(sceIoRead(in, buffer.data(), kBytes), static_cast<s32>(kBytes));
    steps.at.push_back(scheduler.now());
    sceIoClose(in);
    return 0;
  });
  scheduler.startThread(id);
  const SceUID other = scheduler.createThread("game", 20, 0, [&] {
    // Never returns; the time limit of runFor is what ends the run.
    for (;;) {
      sceKernelDelayThread(16'000);
      ++steps.otherThreadRan;
    }
    return 0;
  });
  scheduler.startThread(other);
  // Ten seconds must cover the whole transfer even on the slowest card. If they did not, stamps
  // would be missing, which is why callers check for five before they index.
  console.runFor(10'000'000);
  return steps;
}

TEST(CardSpeed, EachCardsTimeForAWriteAndAReadAsItsTableSays) {
  for (const model::CardKind kind : {model::CardKind::kSlow, model::CardKind::kTypical, model::CardKind::kFast}) {
    const model::CardSpeed& speed = model::cardSpeed(kind);
    SCOPED_TRACE(speed.name);
    EXPECT_NE(std::string(speed.source), "");
    model::Console console(withCard(kind));
    const Steps steps = writeAndReadBack(console);
    ASSERT_EQ(steps.at.size(), 5u);
    EXPECT_EQ(steps.at[1] - steps.at[0], speed.callMicroseconds) << "open";
    EXPECT_EQ(steps.at[2] - steps.at[1], model::cardMicroseconds(speed, true, kBytes)) << "write";
    // Two calls lie between these stamps, the close and the second open, and each costs one call
    // time whatever was transferred.
    EXPECT_EQ(steps.at[3] - steps.at[2], 2 * speed.callMicroseconds) << "close and open";
    EXPECT_EQ(steps.at[4] - steps.at[3], model::cardMicroseconds(speed, false, kBytes)) << "read";
    EXPECT_GE(steps.otherThreadRan, (steps.at[4] - steps.at[0]) / 16'000 - 1) << "the game ran meanwhile";
  }
  // Slower cards take longer.
  EXPECT_GT(model::cardMicroseconds(model::cardSpeed(model::CardKind::kSlow), true, kBytes),
            model::cardMicroseconds(model::cardSpeed(model::CardKind::kTypical), true, kBytes));
  // With the check before it this orders slow, typical and fast for writes; reads are not
  // compared.
  EXPECT_GT(model::cardMicroseconds(model::cardSpeed(model::CardKind::kTypical), true, kBytes),
            model::cardMicroseconds(model::cardSpeed(model::CardKind::kFast), true, kBytes));
}

TEST(CardSpeed, WithoutACardNothingTakesTime) {
  model::Console console(withCard(std::nullopt));
  const Steps steps = writeAndReadBack(console);
  ASSERT_EQ(steps.at.size(), 5u);
  // The clock does not run backwards, so equal first and last stamps mean that no step between
  // them took time either.
  EXPECT_EQ(steps.at.front(), steps.at.back());
}

TEST(CardSpeed, ACardNotReadyAfterTheWakeUpHoldsEveryCallUntilItIs) {
  model::Console console(withCard(model::CardKind::kFast, 1'500'000));
  console.power().userSuspend();
  console.runFor(100'000);
  console.power().pressPowerSwitch();
  console.runFor(model::kWakeUpUs);
  ASSERT_TRUE(console.power().lastWake().has_value());
  // The wait counts from the recorded wake-up, not from the first call. The open is made before
  // this moment, so it returns at ready plus one call time instead of one call time after it was
  // made.
  const u64 ready = *console.power().lastWake() + 1'500'000;
  const Steps steps = writeAndReadBack(console);
  ASSERT_EQ(steps.at.size(), 5u);
  EXPECT_EQ(steps.at[1], ready + model::cardSpeed(model::CardKind::kFast).callMicroseconds);
}

}  // namespace
}  // namespace iotest
