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
// 6.60 and 6.61 (0x06060010, 0x06060110) export the same NIDs: the whole
// 0x0606xxxx family takes the 6.60 values.
constexpr VersionRange kControllerReadNids[] = {
    {0x05000000, 0x05FFFFFF, 0x6B247CCE},
    {0x06000000, 0x0602FFFF, 0x3CA6922B},
    {0x06030000, 0x0603FFFF, 0x18654FC0},
    {0x06060000, 0x0606FFFF, 0x2BA616AF},
};
// 6.00 and 6.10 are missing on purpose: their NID comes from the NID1 setting.
constexpr VersionRange kFrameBufferCallNids[] = {
    {0x05000000, 0x05FFFFFF, 0xE4A61BA0},
    {0x06020000, 0x0602FFFF, 0xDC68E0EF},
    {0x06030000, 0x0603FFFF, 0xDF998667},
    {0x06060000, 0x0606FFFF, 0x3E17FE8D},
};

template <usize Count>
u32 nidFor(const VersionRange (&table)[Count], s32 systemVersion, u32 fallback) {
  const u32 version = static_cast<u32>(systemVersion);
  for (const VersionRange& range : table) {
    if (version >= range.first && version <= range.last) return range.nid;
  }
  return fallback;
}

void addOnce(HookNidList& list, u32 nid) {
  for (u32 i = 0; i < list.count; ++i) {
    if (list.nids[i] == nid) return;
  }
  if (list.count < kMaxHookNids) list.nids[list.count++] = nid;
}

// The version's NID, then the setting, then every other NID the table knows:
// a driver from a version the table does not know (or a wrong setting) still
// imports the call under one of them.
template <usize Count>
HookNidList candidatesFor(const VersionRange (&table)[Count], s32 systemVersion, u32 fallback) {
  HookNidList list{};
  addOnce(list, nidFor(table, systemVersion, fallback));
  addOnce(list, fallback);
  for (const VersionRange& range : table) addOnce(list, range.nid);
  return list;
}

}  // namespace

u32 controllerReadNid(s32 systemVersion, u32 fallback) {
  return nidFor(kControllerReadNids, systemVersion, fallback);
}

u32 frameBufferCallNid(s32 systemVersion, u32 fallback) {
  return nidFor(kFrameBufferCallNids, systemVersion, fallback);
}

HookNidList controllerReadCandidates(s32 systemVersion, u32 fallback) {
  return candidatesFor(kControllerReadNids, systemVersion, fallback);
}

HookNidList frameBufferCallCandidates(s32 systemVersion, u32 fallback) {
  return candidatesFor(kFrameBufferCallNids, systemVersion, fallback);
}

}  // namespace velmora
