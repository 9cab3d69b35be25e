#include "model/tenants/iso_cache.h"

#include "model/console.h"
#include "model/fail.h"
#include "model/memory/memory.h"
#include "model/kernel/partitions.h"
#include "model/tenants/tenants.h"
#include "platform/records.h"

namespace model {
namespace {

constexpr char kIndexName[] = "infernoCacheCtl";
constexpr char kDataName[] = "infernoCache";
// The index: a 256-byte head (buffer count, buffer size, next buffer to
// reuse), then one 16-byte entry per buffer: chunk number + 1 (0 empty),
// the buffer's address, bytes valid, a spare word.
constexpr u32 kIndexHeadBytes = 0x100;
constexpr u32 kEntryBytes = 16;
constexpr u32 kHeadCount = 0;
constexpr u32 kHeadBufferBytes = 4;
constexpr u32 kHeadNextVictim = 8;
constexpr u32 kEntryTag = 0;
constexpr u32 kEntryBuffer = 4;
constexpr u32 kEntryValid = 8;

}  // namespace

IsoCache::IsoCache(Console& console, IsoCacheStyle style) : console_(console) {
  if (style == IsoCacheStyle::kEightMiB) {
    bufferCount_ = 128;
    bufferBytes_ = 64 * 1024;
  } else {
    bufferCount_ = 256;
    bufferBytes_ = 80 * 1024;
  }
  indexBytes_ = kIndexHeadBytes + bufferCount_ * kEntryBytes;
  Partitions& partitions = console.partitions();
  // The buffers first, from the very top; the index lands just below them.
  const SceUID dataBlock =
      partitions.allocate(kPartitionExtraKernel2, kDataName, platform::kPlaceHigh, bufferCount_ * bufferBytes_, nullptr);
  const SceUID indexBlock = partitions.allocate(kPartitionExtraKernel2, kIndexName, platform::kPlaceHigh, indexBytes_, nullptr);
  if (dataBlock < 0 || indexBlock < 0) fail("the ISO cache does not fit partition 9");
  data_ = partitions.block(dataBlock)->address;
  index_ = partitions.block(indexBlock)->address;
  Memory& memory = console.memory();
  for (u32 i = 0; i < indexBytes_; i += 4) memory.write32(index_ + i, 0);
  memory.write32(index_ + kHeadCount, bufferCount_);
  memory.write32(index_ + kHeadBufferBytes, bufferBytes_);
  // Buffers not yet used hold what the memory held: make that visible.
  for (u32 i = 0; i < dataBytes(); i += 4) memory.write32(data_ + i, 0xcace0000u ^ i);
}

u8 IsoCache::discByte(u32 offset) {
  u32 x = offset * 0x9e3779b1u;
  x ^= x >> 15;
  return static_cast<u8>(x ^ (offset >> 11));
}

ConsoleAddress IsoCache::entryAddress(u32 slot) const { return index_ + kIndexHeadBytes + slot * kEntryBytes; }

ConsoleAddress IsoCache::bufferFor(u32 chunk) {
  Memory& memory = console_.memory();
  for (u32 slot = 0; slot < bufferCount_; ++slot) {
    const ConsoleAddress entry = entryAddress(slot);
    if (memory.read32(entry + kEntryTag) != chunk + 1) continue;
    const ConsoleAddress buffer = memory.read32(entry + kEntryBuffer);
    // The driver trusts its index; the model only notes where the console
    // would have faulted.
    if (buffer < data_ || buffer - data_ > dataBytes() - bufferBytes_ || (buffer - data_) % bufferBytes_ != 0) {
      return 0;
    }
    ++hits_;
    return buffer;
  }
  ++misses_;
  const u32 victim = memory.read32(index_ + kHeadNextVictim) % bufferCount_;
  const ConsoleAddress buffer = data_ + victim * bufferBytes_;
  u8* bytes = memory.bytes(buffer, bufferBytes_);
  for (u32 i = 0; i < bufferBytes_; ++i) bytes[i] = discByte(chunk * bufferBytes_ + i);
  const ConsoleAddress entry = entryAddress(victim);
  memory.write32(entry + kEntryTag, chunk + 1);
  memory.write32(entry + kEntryBuffer, buffer);
  memory.write32(entry + kEntryValid, bufferBytes_);
  memory.write32(index_ + kHeadNextVictim, victim + 1);
  return buffer;
}

bool IsoCache::read(u32 offset, u8* out, u32 count) {
  while (count > 0) {
    const u32 chunk = offset / bufferBytes_;
    const u32 within = offset % bufferBytes_;
    const u32 take = count < bufferBytes_ - within ? count : bufferBytes_ - within;
    const ConsoleAddress buffer = bufferFor(chunk);
    if (buffer == 0) return false;
    const u8* from = console_.memory().bytes(buffer + within, take);
    for (u32 i = 0; i < take; ++i) out[i] = from[i];
    out += take;
    offset += take;
    count -= take;
  }
  return true;
}

}  // namespace model
