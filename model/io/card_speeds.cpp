/*
 * Turns card accesses into simulated time by blocking the calling thread until a computed moment.
 * Both entry points do nothing when the configuration asks for no delay or the caller may not
 * wait.
 */
#include "model/io/card_speeds.h"

#include <cmath>

#include "model/config.h"
#include "model/console.h"
#include "model/kernel/power.h"
#include "model/kernel/scheduler.h"

namespace model {
namespace {

// Blocking needs a simulated thread to suspend and a scheduler free to switch to another.
bool mayWait(Console& console) {
  Scheduler& scheduler = console.scheduler();
  return scheduler.inSimulatedThread() && !scheduler.switchesHeld();
}

void waitUntil(Console& console, u64 until, const char* what) {
  Scheduler& scheduler = console.scheduler();
  if (until <= scheduler.now()) return;
  ModelWait wait;
  wait.what = what;
  wait.until = until;
  scheduler.wait(wait, "the memory stick");
}

}  // namespace

const CardSpeed& cardSpeed(CardKind kind) {
  switch (kind) {
    case CardKind::kSlow: return kCardSpeeds[0];
    case CardKind::kTypical: return kCardSpeeds[1];
    case CardKind::kFast: return kCardSpeeds[2];
  }
  // Reached only by a value outside the enum, which counts as typical.
  return kCardSpeeds[1];
}

u64 cardMicroseconds(const CardSpeed& speed, bool write, u64 bytes) {
  const double rate = write ? speed.writeBytesPerSecond : speed.readBytesPerSecond;
  // Bytes over rate is in seconds, hence 1e6: a typical read of 32768 bytes takes 2000 + 8192 =
  // 10192 microseconds.
  return speed.callMicroseconds + static_cast<u64>(std::llround(static_cast<double>(bytes) / rate * 1e6));
}

void waitForTheCard(Console& console) {
  const u64 notReadyFor = console.config().cardNotReadyAfterWakeUs;
  const std::optional<u64> woke = console.power().lastWake();
  if (notReadyFor == 0 || !woke || !mayWait(console)) return;
  // The deadline counts from the wake-up, not from this call, so later calls wait only for what
  // remains.
  waitUntil(console, *woke + notReadyFor, "the memory stick coming up after the wake-up");
}

void spendOnTheCard(Console& console, bool write, u64 bytes) {
  const std::optional<CardKind> card = console.config().card;
  if (!card || !mayWait(console)) return;
  const u64 us = cardMicroseconds(cardSpeed(*card), write, bytes);
  waitUntil(console, console.scheduler().now() + us, write ? "a write to the memory stick" : "the memory stick");
}

}  // namespace model
