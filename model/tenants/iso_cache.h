// The ISO driver's sector cache as both custom firmwares keep it: an index
// block ("infernoCacheCtl") and a data block ("infernoCache") allocated from
// the top of partition 9, both in simulated memory. The game's reads of the
// disc image are served from the buffers through the index, exactly where
// the driver would look: a buffer written over gives the game wrong file
// data, an index written over makes the driver copy from wherever its
// entries now point (a fault in kernel mode on the console).
#pragma once
#include <vector>

#include "model/tenants/tenants_config.h"
#include "platform/types.h"

namespace model {

class Console;

class IsoCache {
 public:
  IsoCache(Console& console, IsoCacheStyle style);

  // Reads `count` bytes at `offset` of the disc image as the game would,
  // through the cache. False when the index sent the copy outside the
  // cache's buffers (the console would fault); `out` is then incomplete.
  bool read(u32 offset, u8* out, u32 count);

  // The disc image's bytes, the same every run.
  static u8 discByte(u32 offset);

  ConsoleAddress indexAddress() const { return index_; }
  u32 indexBytes() const { return indexBytes_; }
  ConsoleAddress dataAddress() const { return data_; }
  u32 dataBytes() const { return bufferCount_ * bufferBytes_; }
  u32 hits() const { return hits_; }
  u32 misses() const { return misses_; }

 private:
  ConsoleAddress entryAddress(u32 slot) const;
  // The buffer holding `chunk`, filling one on a miss; 0 on a fault.
  ConsoleAddress bufferFor(u32 chunk);

  Console& console_;
  u32 bufferCount_;
  u32 bufferBytes_;
  u32 indexBytes_;
  ConsoleAddress index_ = 0;
  ConsoleAddress data_ = 0;
  u32 hits_ = 0;
  u32 misses_ = 0;
};

}  // namespace model
