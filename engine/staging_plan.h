// Where a state image may be staged, judged from what the engine sees of the
// upper memory just before a save or a load. The image always starts at the
// snapshot area (0x8a000000, the start of partition 9) and may take only the
// room up to the first byte another block owns there: the ISO driver's cache,
// plug-ins' blocks or anything else the kernel has handed out. When that room
// is too small, or the upper memory belongs to the game, nothing is staged.
// A pure function: the survey is gathered elsewhere (upper_memory_survey.h).
#pragma once
#include "platform/types.h"

namespace ambervale {

struct PartitionView {
  bool present;
  ConsoleAddress start;  // kernel address
  u32 size;
};

// Who holds the first byte after the free room.
enum class RoomEnd : u32 {
  kPartitionEnd,  // nobody: the room reaches the end of partition 9
  kIsoCache,      // the ISO driver's "infernoCacheCtl" or "infernoCache"
  kOtherBlock,    // any other block (plug-ins loaded into the extra RAM)
};

struct UpperMemorySurvey {
  PartitionView partition2;
  PartitionView partition8;
  PartitionView partition9;
  PartitionView partition11;
  s32 titleType;        // the running title's application type
  bool umdCacheLoaded;  // "sceUmdCache_driver"
  bool networkLoaded;   // any of the network library modules
  bool wlanPowered;
  // The firmware offers no call that reads the WLAN's state.
  bool wlanUnreadable;
  // Bytes from the snapshot area that the engine could claim (0 when none).
  u32 room;
  RoomEnd roomEnd;
};

enum class StagingOperation : u32 { kSave, kLoad };

struct StagingPlan {
  // 0 to go on, else the refusal (state_warnings.h).
  s32 outcome;
  // Bytes the image may take from the snapshot area.
  u32 room;
  // For a save: the refusal to report when the image is larger than the room.
  s32 outcomeIfTooLarge;
};

// The smallest image a snapshot can build: the header, the gap and both
// blocks at their smallest, where every 3-byte instruction of a level-1
// block is a match of the longest kind (264 bytes). A room below it cannot
// take any save.
inline constexpr u32 kLongestMatchBytes = 264;
inline constexpr u32 kMatchInstructionBytes = 3;
constexpr u32 smallestBlockBytes(u32 source) { return source / kLongestMatchBytes * kMatchInstructionBytes; }
inline constexpr u32 kSmallestImageBytes =
    0x100 + smallestBlockBytes(0x02000000) + 1 + smallestBlockBytes(0x00400000);
static_assert(kSmallestImageBytes == 429218);

// Application types of homebrew that may use the upper memory with no
// allocation at all: nothing shows whether they do.
inline constexpr s32 kHomebrewUsingUpperMemory[] = {0x141, 0x152};

// The game owns the upper memory once its partition reaches past main memory.
inline constexpr u32 kPhysicalMask = 0x1fffffff;
inline constexpr u32 kPhysicalUpperMemory = 0x0a000000;

// `bytesNeeded`: for a load the state file's length; for a save ignored (the
// image's size is known only once it is built: the compressor is bounded by
// the room and an image that outgrows it is abandoned).
StagingPlan planStaging(const UpperMemorySurvey& survey, StagingOperation operation, u32 bytesNeeded);

}  // namespace ambervale
