// Why a save or a load was refused because of who else uses the upper memory
// or where the state was made, and what the player can change: two short
// lines per refusal, printed by the engine through the kernel's printf and
// shown by the menu under its "STATE NOT SAVED!" or "STATE NOT LOADED!".
// Compiled by both modules and the host tool; freestanding.
#pragma once
#include "platform/types.h"

namespace ambervale {

// Request outcomes of these refusals (the engine's other outcomes are the
// numbers above -7).
inline constexpr s32 kRefusedIsoCache = -7;       // the ISO driver's cache leaves too little room
inline constexpr s32 kRefusedPluginBlocks = -8;   // plug-ins' blocks leave too little room
inline constexpr s32 kRefusedExtraRam = -9;       // the game was given the upper memory
inline constexpr s32 kRefusedHomebrew = -10;      // a homebrew type that may use it unallocated
inline constexpr s32 kRefusedUmdCache = -11;      // the console's UMD cache module is loaded
inline constexpr s32 kRefusedNetworkSession = -12;
inline constexpr s32 kRefusedMadeElsewhere = -13; // the state's origin differs from this console

inline constexpr s32 kFirstTenantRefusal = kRefusedIsoCache;
inline constexpr s32 kLastTenantRefusal = kRefusedMadeElsewhere;

constexpr bool isTenantRefusal(s32 outcome) {
  return outcome <= kFirstTenantRefusal && outcome >= kLastTenantRefusal;
}

// Each line fits the menu's panel (at most kWarningLineLength characters).
inline constexpr u32 kWarningLineLength = 36;

struct StateWarning {
  const char* cause;
  const char* change;
};

// The two lines of a refusal; null lines for any other outcome. A state made
// elsewhere has lines of its own that say what differs (origin_record.h);
// these are the ones used when that detail is not at hand.
constexpr StateWarning stateWarning(s32 outcome) {
  switch (outcome) {
    case kRefusedIsoCache:
      return {"ISO cache fills the state memory", "turn the ISO cache off"};
    case kRefusedPluginBlocks:
      return {"plug-ins fill the state memory", "turn off plug-ins in extra RAM"};
    case kRefusedExtraRam:
      return {"the game uses the extra RAM", "turn \"force extra RAM\" off"};
    case kRefusedHomebrew:
      return {"homebrew may use the state memory", "no states for this title"};
    case kRefusedUmdCache:
      return {"the UMD cache module is loaded", "turn the UMD cache off"};
    case kRefusedNetworkSession:
      return {"no state during a network game", "leave it or switch WLAN off"};
    case kRefusedMadeElsewhere:
      return {"state made on another setup", "load it where it was made"};
    default:
      return {nullptr, nullptr};
  }
}

constexpr u32 textLength(const char* text) {
  u32 n = 0;
  while (text[n] != '\0') ++n;
  return n;
}
constexpr bool warningsFit() {
  for (s32 code = kFirstTenantRefusal; code >= kLastTenantRefusal; --code) {
    const StateWarning w = stateWarning(code);
    if (textLength(w.cause) > kWarningLineLength || textLength(w.change) > kWarningLineLength) return false;
  }
  return true;
}
static_assert(warningsFit());

}  // namespace ambervale
