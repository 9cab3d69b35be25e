// Kernel object ids, derived from the address of the object's record as the
// console's kernel derives them: the record's offset in main memory (word
// aligned) shifted up five, a 6-bit count that differs from one use of the
// record's slot to the next, and the low bit set:
//
//   31 | 30 ................ 5 | 6 ...... 1 | 0
//    0 | offset bits 25..0     | count      | 1
//
// that is (address << 5) | (count << 1) | 1. The count's top two bits overlay
// the offset's low two, which a word-aligned record has clear. A record keeps
// its own id, so an id that names a freed or reused slot is told from a live
// one, and an id names its record without a search.
#pragma once
#include "model/memory/memory_layout.h"
#include "platform/memory_map.h"
#include "platform/types.h"

namespace model {

inline constexpr u32 kIdOffsetShift = 5;
inline constexpr u32 kIdReuseMask = 0x3f;
inline constexpr u32 kIdMark = 1;

inline constexpr SceUID idFor(ConsoleAddress record, u32 reuse) {
  return static_cast<SceUID>(((record & platform::kPhysicalMask & 0x03ffffffu) << kIdOffsetShift) |
                             ((reuse & kIdReuseMask) << 1) | kIdMark);
}
// The kernel address of the record an id names (word aligned).
inline constexpr ConsoleAddress recordOf(SceUID id) {
  return layout::kKernelPartition | ((static_cast<u32>(id) >> kIdOffsetShift) & 0x03fffffcu);
}
inline constexpr u32 reuseOf(SceUID id) { return (static_cast<u32>(id) >> 1) & kIdReuseMask; }
// Whether a word could be an id at all: positive, its low bit set.
inline constexpr bool isObjectId(SceUID id) { return id > 0 && (static_cast<u32>(id) & kIdMark) != 0; }
// Whether an id is one made for the record at `record`.
inline constexpr bool idNamesRecord(SceUID id, ConsoleAddress record) {
  return isObjectId(id) && idFor(record, reuseOf(id)) == id;
}

static_assert(recordOf(idFor(layout::kModelArea + 0x40, 3)) == layout::kModelArea + 0x40);
static_assert(recordOf(idFor(layout::kModelArea + 0x44, kIdReuseMask)) == layout::kModelArea + 0x44);
static_assert(reuseOf(idFor(layout::kModelArea + 0x40, 3)) == 3);
static_assert(idFor(layout::kModelArea + layout::kModelAreaSize, kIdReuseMask) > 0);
static_assert(idNamesRecord(idFor(layout::kModelArea + 0x40, 63), layout::kModelArea + 0x40));
static_assert(!idNamesRecord(idFor(layout::kModelArea + 0x40, 63), layout::kModelArea + 0x60));

}  // namespace model
