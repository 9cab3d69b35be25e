// The running console as an origin record describes it: compiled by the engine,
// which records it and compares loads with it, and by the menu, which says
// what differs when the engine refuses a state made elsewhere.
#pragma once
#include "stick/origin_record.h"
#include "platform/kernel.h"
#include "platform/optional_imports.h"
#include "platform/records.h"

namespace ambervale::origin {

inline PartitionExtent runningPartition(SceUID id) {
  platform::PartitionInfo info{};
  info.size = sizeof info;
  if (platform::queryMemoryPartitionInfo(id, &info) < 0) return {0, 0};
  return {info.startAddress, info.memorySize};
}

inline void gatherRunningOrigin(const char* gameId, OriginFacts* facts) {
  facts->model = sceKernelGetModel();
  facts->systemVersion = sceKernelDevkitVersion();
  bool ended = false;
  for (u32 i = 0; i < kGameIdBytes; ++i) {
    ended = ended || gameId[i] == '\0' || i + 1 == kGameIdBytes;
    facts->gameId[i] = ended ? '\0' : gameId[i];
  }
  for (u32 p = 0; p < kPartitionCount; ++p) facts->partitions[p] = runningPartition(kRecordedPartitions[p]);
}

}  // namespace ambervale::origin
