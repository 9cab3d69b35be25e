// Which NID the impose driver imports its controller read and frame-buffer
// call under: the firmware renamed both functions between system versions.
#include "menu/core/hooks.h"

namespace velmora {
namespace {

struct VersionRange {
  u32 first;
  u32 last;
  u32 nid;
};

// Tried top to bottom; the first range holding the version gives the NID.
constexpr VersionRange kControllerReadNids[] = {
    {0x05000000, 0x05FFFFFF, 0x6B247CCE},
    {0x06000000, 0x0602FFFF, 0x3CA6922B},
    {0x06030000, 0x0603FFFF, 0x18654FC0},
    {0x06060010, 0x06060010, 0x2BA616AF},
};
// 6.00 and 6.10 are missing on purpose: their NID comes from the NID1 setting.
constexpr VersionRange kFrameBufferCallNids[] = {
    {0x05000000, 0x05FFFFFF, 0xE4A61BA0},
    {0x06020000, 0x0602FFFF, 0xDC68E0EF},
    {0x06030000, 0x0603FFFF, 0xDF998667},
    {0x06060010, 0x06060010, 0x3E17FE8D},
};

template <usize Count>
u32 nidFor(const VersionRange (&table)[Count], s32 systemVersion, u32 fallback) {
  const u32 version = static_cast<u32>(systemVersion);
  for (const VersionRange& range : table) {
    if (version >= range.first && version <= range.last) return range.nid;
  }
  return fallback;
}

}  // namespace

u32 controllerReadNid(s32 systemVersion, u32 fallback) {
  return nidFor(kControllerReadNids, systemVersion, fallback);
}

u32 frameBufferCallNid(s32 systemVersion, u32 fallback) {
  return nidFor(kFrameBufferCallNids, systemVersion, fallback);
}

}  // namespace velmora
