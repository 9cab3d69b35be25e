// The engine's use of the upper memory around one save or load: it looks at
// who else is there, claims the free room at the snapshot area as a block of
// its own for the duration, and gives it back after; a refusal is printed
// through the kernel's printf and kept for the caller.
#pragma once
#include "engine/staging_plan.h"
#include "stick/state_image.h"
#include "platform/types.h"

namespace ambervale {

// The claim's block name, as the kernel lists it.
inline constexpr char kStagingBlockName[] = "AmbervaleStage";

// Part of the engine's state (engine_state.h).
struct StagingState {
  // Bytes the image may take from the snapshot area for the request under way.
  u32 room;
  // For a save: the refusal reported when the image outgrew the room.
  s32 outcomeIfTooLarge;
  // The last refusal of a request (0 when it went on).
  s32 lastRefusal;
  // The claim of the request under way: given back by its id where the
  // firmware offers no query that finds it by its address.
  SceUID claim;
};

// Judges the upper memory for a save, or for a load of a file `fileLength`
// bytes long, and claims the room. 0 to go on; a refusal (state_warnings.h)
// with its warning printed and nothing claimed.
s32 prepareStaging(StagingOperation operation, u32 fileLength);

// A load's judgement of the header read from a state file `fileLength` bytes
// long: its structure, the upper memory, then where the state was made. 0 to
// go on, claim held; a refusal with nothing claimed.
s32 prepareLoadStaging(const StateImage& header, u32 fileLength);

// Gives the claim back (after the write, after a restore, on a refusal).
// Looks the block up by its address and name: after a restore the kernel's
// records are those of the save's moment, whose own claim is the one there.
void releaseStaging();

// A save's image was abandoned by the bounded compressor: reports why and
// returns the refusal, or 0 when the room had no tenant to blame.
s32 reportImageTooLarge();

// Fills the header's origin record with this console, this game and its layout.
void stampOriginRecord(StateImage* header);

// Prints a refusal's two lines and keeps it as the last refusal.
void reportRefusal(s32 outcome, const char* cause, const char* change);

}  // namespace ambervale
