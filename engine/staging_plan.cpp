#include "engine/staging_plan.h"

#include "stick/state_image.h"
#include "stick/state_warnings.h"

namespace ambervale {
namespace {

bool gameOwnsUpperMemory(const UpperMemorySurvey& s) {
  if (s.partition2.present && (s.partition2.start & kPhysicalMask) + s.partition2.size > kPhysicalUpperMemory) {
    return true;
  }
  // With extra RAM on, partition 9 shrinks to nothing past the game's memory.
  return !s.partition9.present || s.partition9.size == 0 || s.partition9.start != kSnapshotArea;
}

bool homebrewMayUseIt(s32 titleType) {
  for (const s32 type : kHomebrewUsingUpperMemory) {
    if (titleType == type) return true;
  }
  return false;
}

s32 refusalForShortRoom(RoomEnd end) {
  switch (end) {
    case RoomEnd::kIsoCache: return kOutcomeIsoCache;
    case RoomEnd::kOtherBlock: return kOutcomePluginBlocks;
    case RoomEnd::kPartitionEnd: break;
  }
  // Nobody in the way and still too small: the partition itself was cut down.
  return kOutcomeExtraRam;
}

}  // namespace

StagingPlan planStaging(const UpperMemorySurvey& s, StagingOperation operation, u32 bytesNeeded) {
  // An image that outgrows a room nobody else bounds is simply too large to
  // be read back: that is no tenant's doing.
  StagingPlan plan{0, 0, s.roomEnd == RoomEnd::kPartitionEnd ? 0 : refusalForShortRoom(s.roomEnd)};
  if (gameOwnsUpperMemory(s)) {
    plan.outcome = kOutcomeExtraRam;
  } else if (homebrewMayUseIt(s.titleType)) {
    plan.outcome = kOutcomeHomebrew;
  } else if (s.umdCacheLoaded) {
    plan.outcome = kOutcomeUmdCache;
  } else if (operation == StagingOperation::kSave && s.networkLoaded && s.wlanPowered) {
    plan.outcome = kOutcomeNetworkSession;
  } else if (operation == StagingOperation::kSave && s.networkLoaded && s.wlanUnreadable) {
    // Neither allowed nor blocked in silence: the player is told why.
    plan.outcome = kOutcomeNetworkUnknown;
  } else {
    // An image is never longer than a load can take, and the room never
    // reaches past the partition.
    u32 room = s.room < kLongestLoadableFile ? s.room : kLongestLoadableFile;
    if (room > s.partition9.size) room = s.partition9.size;
    const u32 needed = operation == StagingOperation::kSave ? kSmallestImageBytes : bytesNeeded;
    if (room < needed || room == 0) {
      // With nobody in the way in a partition of its usual size, the file is
      // simply longer than any image this console can stage.
      const bool usualPartition = s.partition9.size >= kStateFileReadLimit;
      plan.outcome = s.roomEnd == RoomEnd::kPartitionEnd && usualPartition ? kOutcomeDamagedStateFile
                                                                            : refusalForShortRoom(s.roomEnd);
    } else {
      plan.room = room;
    }
  }
  return plan;
}

}  // namespace ambervale
