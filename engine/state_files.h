// The state file of a request: its path, the checks a file must pass before it
// may be loaded, and the write that never leaves a slot with a broken file.
#pragma once
#include "stick/state_image.h"
#include "platform/types.h"

namespace ambervale {

// The length of the image the header describes (block2Offset + block2Length),
// or 0 when the header breaks the image's rules (magic words, block offsets,
// lengths beyond what a load can read back).
u32 imageLength(const StateImage& header);

// Builds statePath for a slot (the slot's other files differ only in their
// extension, stick/slot_files.h).
// False, and nothing changed, when a path would not fit its buffer.
bool buildStatePath(int slot, int global);

// Reads the state file at `path` for a load into the snapshot area: it
// exists, its length can be read back whole, its header holds, the upper
// memory has room for it (claimed, engine/staging.h) and it was made here,
// and the image read is the one judged and expands whole. 0 with the claim
// held; else the refusal (kOutcomeNoStateFile, kOutcomeDamagedStateFile or a
// staging refusal) with nothing claimed.
s32 readStateFileForLoad(const char* path);

// After the read: the image in the snapshot area, `bytesRead` long, is one the
// restore may expand over memory (header rules and both blocks expand to
// exactly their ranges).
bool imageReadIsLoadable(s32 bytesRead);

// Writes the image in the snapshot area to the state file, with the picture
// the menu left beside it (stick/slot_recovery.h). kOutcomeDone, or
// kOutcomeWriteFailed when the slot kept its previous state and picture.
s32 writeImageToStateFile();

}  // namespace ambervale
