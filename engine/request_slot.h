// The one request the engine serves at a time, and its outcome.
#pragma once
#include "platform/types.h"

namespace ambervale {

// Takes the slot for a save or load (kRequestSave, kRequestLoad) and marks
// the outcome pending; false, and nothing changed, while another request
// holds it.
bool takeRequestSlot(u32 kind);

// Ends the request under way with its outcome (stick/state_outcome.h) and
// frees the slot for the next one. Nothing happens when none is under way.
void finishRequest(s32 outcome);

}  // namespace ambervale
