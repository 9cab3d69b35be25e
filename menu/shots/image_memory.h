// Memory for every image of the menu: the screenshot being built, the file
// read back for a thumbnail, the thumbnails and the saved screen rectangles.
// Named partition blocks "shot_blk" (partition 8, then 1), and while a game
// runs the console's volatile memory, taken under its lock and never waited for.
#pragma once
#include "platform/types.h"

namespace velmora {

// Every address handed out is a multiple of this.
inline constexpr u32 kShotBlockAlignment = 64;

// At least `size` bytes aligned to 64, or null (also for a size of 0 or one
// that no block can hold). The block's id goes into *blockId (set it to -1
// first): 0 or more a partition block, negative the volatile memory. Hand the
// id to freeShotBlock.
void* allocShotBlock(u32 size, SceUID* blockId);

// A block of `size` bytes aligned to 64 from one partition, or null; the
// kernel's result is stored in *blockId whatever it is.
void* allocPartitionBlock(u32 size, const char* name, SceUID partition, s32 type,
                          SceUID* blockId);

// The volatile memory when its lock could be taken at once and it holds `size`
// bytes from its first 64-byte boundary on; else null, with the lock left as
// it was found.
void* tryLockVolatile(u32 size);

// Gives back what allocShotBlock gave.
void freeShotBlock(SceUID blockId);

}  // namespace velmora
