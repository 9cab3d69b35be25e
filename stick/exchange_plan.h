// How two slots exchange their files (state and picture each, either may be
// missing) by renames alone, in an order a power cut can be recovered from:
// each point of the exchange leaves its own set of names on the stick, so
// the journal (stick/exchange_journal.h) and the names present say how far
// it got. Compiled into both modules.
//
// The two files of a kind change places through a spare name
// (statestmp_0.bin, statestmp_0.bmp) when both exist, and by one rename when
// only one does; the state moves and the picture moves take turns, so that no
// point but the first and the last has every file under a slot's name (the
// first and the last look alike only when both are whole exchanges of equal
// files, and either is a whole slot pair).
#pragma once
#include "platform/types.h"

namespace ambervale::exchange {

// The names an exchange passes its files through.
enum class Place : u8 { kAState, kAPicture, kBState, kBPicture, kSpareState, kSparePicture };
inline constexpr u32 kPlaceCount = 6;

// Which files the two slots held when the exchange began: a bit per place
// (1 << Place), of the first four places only.
using Presence = u32;
constexpr u32 bitOf(Place place) { return 1u << static_cast<u32>(place); }
inline constexpr Presence kAllPresences = 16;

struct Move {
  Place from;
  Place to;
};

inline constexpr u32 kMaxMoves = 6;

struct Plan {
  Move moves[kMaxMoves];
  u32 count;
};

// The moves of one kind of file: through the spare name when both slots
// have one, else the one file to the other slot.
constexpr u32 kindMoves(Presence presence, Place a, Place b, Place spare, Move* out) {
  const bool hasA = (presence & bitOf(a)) != 0;
  const bool hasB = (presence & bitOf(b)) != 0;
  if (hasA && hasB) {
    out[0] = {a, spare};
    out[1] = {b, a};
    out[2] = {spare, b};
    return 3;
  }
  if (hasA) {
    out[0] = {a, b};
    return 1;
  }
  if (hasB) {
    out[0] = {b, a};
    return 1;
  }
  return 0;
}

constexpr Plan planExchange(Presence presence) {
  Move states[3] = {};
  Move pictures[3] = {};
  const u32 stateCount = kindMoves(presence, Place::kAState, Place::kBState, Place::kSpareState, states);
  const u32 pictureCount =
      kindMoves(presence, Place::kAPicture, Place::kBPicture, Place::kSparePicture, pictures);
  Plan plan = {};
  // A lone move of one kind goes while the other kind's file is under its
  // spare name: before or after, it would leave the names of another point.
  if (stateCount + pictureCount == 4) {
    const Move* cycle = stateCount == 3 ? states : pictures;
    const Move lone = stateCount == 3 ? pictures[0] : states[0];
    plan.moves[0] = cycle[0];
    plan.moves[1] = lone;
    plan.moves[2] = cycle[1];
    plan.moves[3] = cycle[2];
    plan.count = 4;
    return plan;
  }
  u32 s = 0;
  u32 p = 0;
  while (s < stateCount || p < pictureCount) {
    if (s < stateCount) plan.moves[plan.count++] = states[s++];
    if (p < pictureCount) plan.moves[plan.count++] = pictures[p++];
  }
  return plan;
}

// The names present after the first `done` moves of the plan.
constexpr u32 occupancyAfter(Presence presence, const Plan& plan, u32 done) {
  u32 present = presence;
  for (u32 i = 0; i < done && i < plan.count; ++i) {
    present &= ~bitOf(plan.moves[i].from);
    present |= bitOf(plan.moves[i].to);
  }
  return present;
}

// Every point of the exchange can be told from every other by the names
// present, except the first from the last (both whole).
constexpr bool pointsAreDistinct(Presence presence) {
  const Plan plan = planExchange(presence);
  for (u32 i = 0; i <= plan.count; ++i) {
    for (u32 j = i + 1; j <= plan.count; ++j) {
      const bool ends = i == 0 && j == plan.count;
      if (!ends && occupancyAfter(presence, plan, i) == occupancyAfter(presence, plan, j)) return false;
    }
  }
  return true;
}

constexpr bool everyPresenceIsRecoverable() {
  for (Presence presence = 0; presence < kAllPresences; ++presence) {
    if (!pointsAreDistinct(presence)) return false;
  }
  return true;
}
static_assert(everyPresenceIsRecoverable());
static_assert(planExchange(bitOf(Place::kAState) | bitOf(Place::kBState) | bitOf(Place::kAPicture) |
                           bitOf(Place::kBPicture))
                  .count == 6);

// How many moves of the plan have been made, found from the names present
// now; -1 when they fit no point of it. The first and the last point both
// count as the last: nothing is left to do at either.
constexpr s32 movesDone(Presence presence, u32 presentNow) {
  const Plan plan = planExchange(presence);
  for (u32 done = plan.count + 1; done-- > 0;) {
    if (occupancyAfter(presence, plan, done) == presentNow) {
      return static_cast<s32>(done == 0 ? plan.count : done);
    }
  }
  return -1;
}

}  // namespace ambervale::exchange
