#include "model/firmware/native_nids.h"

namespace model::firmware {
namespace {

// One randomised function: its classic NID and its native NID in each
// generation (5.00-5.55, 6.00-6.20, 6.30-6.39, 6.60-6.61). A version whose
// value no public list names keeps the classic one.
struct NativeRow {
  const char* library;
  u32 classic;
  u32 v500;
  u32 v620;
  u32 v635;
  u32 v660;
};

constexpr NativeRow kNativeRows[] = {
    {"LoadCoreForKernel", 0xCF8A41B1, 0x0B53340F, 0xBEF0A05E, 0xEF8A0BEA, 0xF6B1BF0F},  // FindModuleByName
    // sceKernelIcacheClearAll: no version exports it from 6.35 on.
    {"LoadCoreForKernel", 0xD8779AC6, 0x77E3CB6B, 0x59203AED, kNotExported, kNotExported},
    {"ModuleMgrForKernel", 0x977DE386, 0xC5A281C5, 0xE3CCC6EA, 0xFFB9B760, 0x939E4270},  // LoadModule
    {"ModuleMgrForKernel", 0x50F0C1EC, 0xBB8C8FDF, 0xDF8FFFAB, 0xE6BF3960, 0x3FF74DF1},  // StartModule
    {"SysMemForKernel", 0x6373995D, 0xDA07DC6E, 0x864EBFD7, 0x458A70B5, 0x07C586A1},  // GetModel
    {"SysMemForKernel", 0x3FC9AE6A, 0x7165B995, 0xFE9BC18B, 0x5E8DCA05, 0xC886B169},  // DevkitVersion
    {"SysMemForKernel", 0x237DBD4F, 0x5630F321, 0xE5E18A99, 0x4621A9CC, 0x7158CE7E},  // AllocPartitionMemory
    {"SysMemForKernel", 0x9D9A5BA1, 0x950BCB31, 0xFEB5C72B, 0x52B54B93, 0xF12A62F7},  // GetBlockHeadAddr
    {"SysMemForKernel", 0xB6D61D02, 0xAFBE8876, 0x093DE56A, 0x8FDAFC4C, 0xC1A26C6F},  // FreePartitionMemory
    // The upper-memory queries and the WLAN power: only 6.60's natives are
    // named by a public list; earlier versions keep the classic NID.
    {"SysMemForKernel", 0x55A40B2C, 0x55A40B2C, 0x55A40B2C, 0x55A40B2C, 0xC4EEAF20},  // QueryMemoryPartitionInfo
    {"SysMemForKernel", 0xE6581468, 0xE6581468, 0xE6581468, 0xE6581468, 0x13F4A0DE},  // PartitionMaxFreeMemSize
    {"SysMemForKernel", 0x2A3E5280, 0x2A3E5280, 0x2A3E5280, 0x2A3E5280, 0xFAF29F34},  // QueryMemoryInfo
    {"SysMemForKernel", 0x82CCA14F, 0x82CCA14F, 0x82CCA14F, 0x82CCA14F, 0xE860BE8F},  // QueryMemoryBlockInfo
    {"sceSyscon_driver", 0x7016161C, 0x7016161C, 0x7016161C, 0x7016161C, 0x7216917F},  // GetWlanPowerStatus
    {"scePower_driver", 0xAC32C9CC, 0xED6605C6, 0xC9885394, 0x062CFDDC, 0x5C1333B7},  // RequestSuspend
    {"scePower_driver", 0x2B7C7CF4, 0x47CDDC1A, 0x47F4E1A8, 0x334539BA, 0x9B44CFD9},  // RequestStandby
    {"scePower_driver", 0x8EFB3FA2, 0xEAB997D5, 0xB3C30947, 0xC8749D1A, 0xC79F9157},  // GetBatteryLifeTime
    {"scePower_driver", 0x2085D15D, 0xE2552927, 0xE5F8596E, 0x2CBFA597, 0x31AEA94C},  // GetBatteryLifePercent
    {"scePower_driver", 0xB4432BC8, 0x56040BF5, 0x5D9E954F, 0x481F5556, 0x67492C52},  // GetBatteryChargingStatus
    {"sceRtc_driver", 0x7D1FBED3, 0xADAF231F, 0x68AED59A, 0x54B9C589, 0xE09880CF},  // SetAlarmTick
    // 5.xx's display natives are named by no public list: the classic NID stands.
    {"sceDisplay_driver", 0xEEDA2E54, 0xEEDA2E54, 0x64EE9BF2, 0x08A10838, 0xFBB369FD},  // GetFrameBuf
    {"sceDisplay_driver", 0x984C27E7, 0x984C27E7, 0x2B4FF881, 0xC30D327D, 0xB0942511},  // WaitVblankStart
    {"sceCtrl_driver", 0x3A622550, 0x6B247CCE, 0x3CA6922B, 0x18654FC0, 0x2BA616AF},  // PeekBufferPositive
};

// sceRtcTickAddSeconds stays exported under its classic NID everywhere, but
// the resolvers remap it: 6.3x to 0xC2C55D5C and 6.60 to 0x89FA4262 (the same
// routine), 6.20 to 0xF6E4C8A6, a routine no public list names, which the
// model's kernel does not have.
constexpr u32 kTickAddSeconds = 0xF2A4AFE5;
constexpr u32 kTickAddSeconds620 = 0xF6E4C8A6;
constexpr u32 kTickAddSeconds635 = 0xC2C55D5C;
constexpr u32 kTickAddSeconds660 = 0x89FA4262;
constexpr char kRtcLibrary[] = "sceRtc_driver";

// The custom firmware's boot source; the 5.xx custom firmwares lack it.
constexpr char kCustomFirmwareLibrary[] = "SystemCtrlForKernel";
constexpr u32 kCfwBootFrom = 0x053FAC1D;

u32 columnOf(const NativeRow& row, NidGeneration generation) {
  switch (generation) {
    case NidGeneration::kClassic: return row.classic;
    case NidGeneration::k500: return row.v500;
    case NidGeneration::k620: return row.v620;
    case NidGeneration::k635: return row.v635;
    case NidGeneration::k660: return row.v660;
  }
  return row.classic;
}

const NativeRow* rowOf(const std::string& library, u32 classic) {
  for (const NativeRow& row : kNativeRows) {
    if (row.classic == classic && library == row.library) return &row;
  }
  return nullptr;
}

u32 tickAddSecondsRemap(NidGeneration generation) {
  switch (generation) {
    case NidGeneration::k620: return kTickAddSeconds620;
    case NidGeneration::k635: return kTickAddSeconds635;
    case NidGeneration::k660: return kTickAddSeconds660;
    default: return kTickAddSeconds;
  }
}

}  // namespace

u32 nativeNid(const std::string& library, u32 classicNid, s32 devkit) {
  const NativeRow* row = rowOf(library, classicNid);
  return row == nullptr ? classicNid : columnOf(*row, nidGeneration(devkit));
}

u32 classicNidOfExport(const std::string& library, u32 nid, s32 devkit) {
  if (nid == kNotExported) return kNotExported;
  const NidGeneration generation = nidGeneration(devkit);
  for (const NativeRow& row : kNativeRows) {
    if (columnOf(row, generation) == nid && library == row.library) return row.classic;
  }
  // A randomised function's classic NID is not exported where it changed.
  if (const NativeRow* row = rowOf(library, nid)) {
    return columnOf(*row, generation) == nid ? nid : kNotExported;
  }
  if (library == kRtcLibrary && nid != kTickAddSeconds && nid == tickAddSecondsRemap(generation)) {
    return generation == NidGeneration::k620 ? kNotExported : kTickAddSeconds;
  }
  if (library == kCustomFirmwareLibrary && !customFirmwareExports(library, nid, devkit)) {
    return kNotExported;
  }
  return nid;
}

u32 resolveImport(ResolverStyle style, const std::string& library, u32 nid, s32 devkit) {
  if (!resolverStyleExists(style, devkit)) return nid;
  const NidGeneration generation = nidGeneration(devkit);
  if (library == kRtcLibrary && nid == kTickAddSeconds) return tickAddSecondsRemap(generation);
  const NativeRow* row = rowOf(library, nid);
  if (row == nullptr) return nid;
  const u32 native = columnOf(*row, generation);
  // A function the version lacks has no entry in its table: the NID stays.
  return native == kNotExported ? nid : native;
}

bool customFirmwareExports(const std::string& library, u32 nid, s32 devkit) {
  if (library != kCustomFirmwareLibrary) return false;
  return nid != kCfwBootFrom || nidGeneration(devkit) != NidGeneration::k500;
}

}  // namespace model::firmware
