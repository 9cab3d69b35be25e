// How long the memory stick takes: a table of card speeds and the time a call
// of the I/O manager spends on the card. A read or a write of n bytes blocks
// its thread for the card's per-call time plus n bytes at the card's rate; an
// open, close, getstat, folder open, mkdir, remove or rename for the per-call
// time (FAT's directory look-ups and updates). Other threads run meanwhile,
// as they do while the console's driver waits for the card.
//
// After a wake-up the card is not ready at once: the memory-stick driver
// brings it up again, and every call on it waits until then (the console's
// own figure is not public; the config says how long, 0 by default).
// Without a card in the config the calls take no time at all.
#pragma once
#include "platform/types.h"

namespace model {

class Console;

enum class CardKind { kSlow, kTypical, kFast };

struct CardSpeed {
  const char* name;
  double readBytesPerSecond;
  double writeBytesPerSecond;
  u64 callMicroseconds;
  // Where the figures come from.
  const char* source;
};

// The table, slow to fast.
inline constexpr CardSpeed kCardSpeeds[] = {
    {"slow", 1.5e6, 0.6e6, 8000,
     "assumed: an old Memory Stick Duo or a microSD adapter; the original Memory Stick's serial "
     "interface tops out at 2.5 MB/s (20 Mbit/s) and such cards write well below it"},
    {"typical", 4.0e6, 2.0e6, 2000,
     "assumed: a Memory Stick PRO Duo in the console's 4-bit parallel mode, the sustained rates "
     "bench/suspend/console_cost_model.h states for the state file"},
    {"fast", 12.0e6, 8.0e6, 1000,
     "assumed: a high-speed PRO Duo; the PRO format's parallel interface allows 20 MB/s "
     "(160 Mbit/s), of which the console's driver reaches a part"},
};

const CardSpeed& cardSpeed(CardKind kind);
// The card's time for one call moving `bytes` (0 for a call without data).
u64 cardMicroseconds(const CardSpeed& speed, bool write, u64 bytes);

// The I/O manager's wrappers call these around a call on the memory stick,
// from the calling thread: the wait for a card not yet ready after a wake-up
// first, the call's own time after it. Nothing waits from the test's own
// thread or inside the power service's sequence.
void waitForTheCard(Console& console);
void spendOnTheCard(Console& console, bool write, u64 bytes);

}  // namespace model
