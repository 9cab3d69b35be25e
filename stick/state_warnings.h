// Why a save or a load was refused because of who else uses the upper memory
// or where or by what the state was made (stick/state_outcome.h, -7 to -15),
// and what
// the player can change: two short lines per refusal, printed by the engine
// through the kernel's printf and shown by the menu under its
// "STATE NOT SAVED!" or "STATE NOT LOADED!".
// Compiled by both modules and the host tool; freestanding.
#pragma once
#include "stick/state_outcome.h"
#include "platform/types.h"

namespace ambervale {

constexpr bool isTenantRefusal(s32 outcome) {
  return outcome <= kOutcomeFirstTenantCode && outcome >= kOutcomeLastTenantCode;
}

// Each line fits one of the menu's notice boxes (at most this many characters).
inline constexpr u32 kWarningLineLength = 32;

struct StateWarning {
  const char* cause;
  const char* change;
};

// The two lines of a refusal; null lines for any other outcome. A state made
// elsewhere has lines of its own that say what differs (origin_record.h);
// these are the ones used when that detail is not at hand.
constexpr StateWarning stateWarning(s32 outcome) {
  switch (outcome) {
    case kOutcomeIsoCache:
      return {"ISO cache fills the state memory", "turn the ISO cache off"};
    case kOutcomePluginBlocks:
      return {"plug-ins fill the state memory", "turn off plug-ins in extra RAM"};
    case kOutcomeExtraRam:
      return {"the game uses the extra RAM", "turn \"force extra RAM\" off"};
    case kOutcomeHomebrew:
      return {"homebrew may use this memory", "no states for this title"};
    case kOutcomeUmdCache:
      return {"the UMD cache module is loaded", "turn the UMD cache off"};
    case kOutcomeNetworkSession:
      return {"no state during a network game", "leave it or switch WLAN off"};
    case kOutcomeMadeElsewhere:
      return {"state made on another setup", "load it where it was made"};
    case kOutcomeNetworkUnknown:
      return {"WLAN state cannot be read here", "leave network play to save"};
    case kOutcomeEarlierEngine:
      return {"state of an older Ambervale", "it cannot load: save anew"};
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
  for (s32 code = kOutcomeFirstTenantCode; code >= kOutcomeLastTenantCode; --code) {
    const StateWarning w = stateWarning(code);
    if (textLength(w.cause) > kWarningLineLength || textLength(w.change) > kWarningLineLength) return false;
  }
  return true;
}
static_assert(warningsFit());

}  // namespace ambervale
