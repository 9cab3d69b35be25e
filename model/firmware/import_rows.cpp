#include "model/firmware/import_rows.h"

#include "model/fail.h"

namespace model::firmware {
namespace {

// A function every firmware's table translates to the version's native.
constexpr ImportRow translatedToNatives(const char* library, u32 classic, const char* name, u32 n500, u32 n620,
                                        u32 n635, u32 n660) {
  return {library, classic, name, n500, n620, n635, n660, {n660, n660, n660, n635, n635, n635, n620, n620, n500}};
}

// The syscon's WLAN power status: PRO and ME translate it on 6.20 to
// 0xBEDA2264, which only 5.00-5.55 export (as the HR wake-up status), so it
// stays unlinked there; 6.20's own native is 0xA04358DD. On 6.35/6.39 both
// translate it to 0xE42768B0, which the documentation project names the HR
// wake-up status, putting the WLAN status at 0xEC6915C2: which is right is
// not settled, and the model plays the documentation's view, where the
// translated call reads another flag.
constexpr u32 kWlanNative500 = 0xB970355C;
constexpr u32 kWlanNative620 = 0xA04358DD;
constexpr u32 kWlanNative635 = 0xEC6915C2;
constexpr u32 kWlanNative660 = 0x7216917F;
constexpr u32 kWlanTranslated635 = 0xE42768B0;
constexpr u32 kWlanTranslated620 = 0xBEDA2264;

constexpr ImportRow kRows[] = {
    translatedToNatives("LoadCoreForKernel", 0xCF8A41B1, "sceKernelFindModuleByName", 0x0B53340F, 0xBEF0A05E,
                        0xEF8A0BEA, 0xF6B1BF0F),
    // sceKernelIcacheClearAll: no version exports it from 6.35 on; the
    // firmwares redirect it by hand into loadcore, which the model leaves out.
    {"LoadCoreForKernel", 0xD8779AC6, "sceKernelIcacheClearAll", 0x77E3CB6B, 0x59203AED, kNotExported, kNotExported,
     {kNoTranslation, kNoTranslation, kNoTranslation, kNoTranslation, kNoTranslation, kNoTranslation, 0x59203AED,
      0x59203AED, 0x77E3CB6B}},
    translatedToNatives("ModuleMgrForKernel", 0x977DE386, "sceKernelLoadModule", 0xC5A281C5, 0xE3CCC6EA, 0xFFB9B760,
                        0x939E4270),
    translatedToNatives("ModuleMgrForKernel", 0x50F0C1EC, "sceKernelStartModule", 0xBB8C8FDF, 0xDF8FFFAB,
                        0xE6BF3960, 0x3FF74DF1),
    // 5.xx's sceKernelGetModel from the per-version export lists.
    translatedToNatives("SysMemForKernel", 0x6373995D, "sceKernelGetModel", 0xDA07DC6E, 0x864EBFD7, 0x458A70B5,
                        0x07C586A1),
    translatedToNatives("SysMemForKernel", 0x3FC9AE6A, "sceKernelDevkitVersion", 0x7165B995, 0xFE9BC18B,
                        0x5E8DCA05, 0xC886B169),
    translatedToNatives("SysMemForKernel", 0x237DBD4F, "sceKernelAllocPartitionMemory", 0x5630F321, 0xE5E18A99,
                        0x4621A9CC, 0x7158CE7E),
    translatedToNatives("SysMemForKernel", 0x9D9A5BA1, "sceKernelGetBlockHeadAddr", 0x950BCB31, 0xFEB5C72B,
                        0x52B54B93, 0xF12A62F7),
    translatedToNatives("SysMemForKernel", 0xB6D61D02, "sceKernelFreePartitionMemory", 0xAFBE8876, 0x093DE56A,
                        0x8FDAFC4C, 0xC1A26C6F),
    translatedToNatives("SysMemForKernel", 0x55A40B2C, "sceKernelQueryMemoryPartitionInfo", 0x940FCB99,
                        0xE057A674, 0xF5E82409, 0xC4EEAF20),
    translatedToNatives("SysMemForKernel", 0xE6581468, "sceKernelPartitionMaxFreeMemSize", 0x7A225A27, 0xA25BF7A1,
                        0xE10F21CF, 0x13F4A0DE),
    translatedToNatives("SysMemForKernel", 0x2A3E5280, "sceKernelQueryMemoryInfo", 0x22AD1BD6, 0x442F5709,
                        0xE5799DEE, 0xFAF29F34),
    translatedToNatives("SysMemForKernel", 0x82CCA14F, "sceKernelQueryMemoryBlockInfo", 0xBFC87793, 0x51674BC8,
                        0x2C66EDAD, 0xE860BE8F),
    translatedToNatives("scePower_driver", 0xAC32C9CC, "scePowerRequestSuspend", 0xED6605C6, 0xC9885394, 0x062CFDDC,
                        0x5C1333B7),
    translatedToNatives("sceRtc_driver", 0x7D1FBED3, "sceRtcSetAlarmTick", 0xADAF231F, 0x68AED59A, 0x54B9C589,
                        0xE09880CF),
    {"sceSyscon_driver", 0x7016161C, "sceSysconGetWlanPowerStatus", kWlanNative500, kWlanNative620, kWlanNative635,
     kWlanNative660,
     {kWlanNative660, kWlanNative660, kWlanNative660, kWlanTranslated635, kWlanTranslated635, kWlanTranslated635,
      kWlanTranslated620, kWlanTranslated620, kWlanNative500}},
    // The HR wake-up status, known to the model by the NID 5.xx exports it
    // under; 6.20's and 6.60's NIDs for it matter to no import here.
    {"sceSyscon_driver", kHrWakeupStatus, "sceSysconGetHRWakeupStatus", kHrWakeupStatus, kNotExported,
     kWlanTranslated635, kNotExported,
     {kNoTranslation, kNoTranslation, kNoTranslation, kNoTranslation, kNoTranslation, kNoTranslation,
      kNoTranslation, kNoTranslation, kNoTranslation}},
    translatedToNatives("sceCtrl_driver", 0x3A622550, "sceCtrlPeekBufferPositive", 0x6B247CCE, 0x3CA6922B,
                        0x18654FC0, 0x2BA616AF),
    translatedToNatives("scePower_driver", 0x2B7C7CF4, "scePowerRequestStandby", 0x47CDDC1A, 0x47F4E1A8,
                        0x334539BA, 0x9B44CFD9),
    translatedToNatives("scePower_driver", 0x8EFB3FA2, "scePowerGetBatteryLifeTime", 0xEAB997D5, 0xB3C30947,
                        0xC8749D1A, 0xC79F9157),
    translatedToNatives("scePower_driver", 0x2085D15D, "scePowerGetBatteryLifePercent", 0xE2552927, 0xE5F8596E,
                        0x2CBFA597, 0x31AEA94C),
    translatedToNatives("scePower_driver", 0xB4432BC8, "scePowerGetBatteryChargingStatus", 0x56040BF5, 0x5D9E954F,
                        0x481F5556, 0x67492C52),
    // No public list names 5.xx's display natives.
    translatedToNatives("sceDisplay_driver", 0xEEDA2E54, "sceDisplayGetFrameBuf", kUnnamedNative, 0x64EE9BF2,
                        0x08A10838, 0xFBB369FD),
    translatedToNatives("sceDisplay_driver", 0x984C27E7, "sceDisplayWaitVblankStart", kUnnamedNative, 0x2B4FF881,
                        0xC30D327D, 0xB0942511),
};

u32 resolved(const ImportRow& row, u32 value) {
  return value == kUnnamedNative ? unnamedNativeStandIn(row.classic) : value;
}

}  // namespace

const ImportRow* importRows(u32* count) {
  *count = static_cast<u32>(std::size(kRows));
  return kRows;
}

const ImportRow* importRowOf(const std::string& library, u32 classic) {
  for (const ImportRow& row : kRows) {
    if (row.classic == classic && library == row.library) return &row;
  }
  return nullptr;
}

u32 nativeOf(const ImportRow& row, NidGeneration generation) {
  switch (generation) {
    case NidGeneration::kClassic: return row.classic;
    case NidGeneration::k500: return resolved(row, row.native500);
    case NidGeneration::k620: return resolved(row, row.native620);
    case NidGeneration::k635: return resolved(row, row.native635);
    case NidGeneration::k660: return resolved(row, row.native660);
  }
  return row.classic;
}

u32 translationOf(const ImportRow& row, ResolverTable table) {
  return resolved(row, row.translated[static_cast<u32>(table)]);
}

ResolverTable resolverTable(CustomFirmware asked, s32 devkit) {
  const CustomFirmware firmware = runningFirmware(asked, devkit);
  if (!customFirmwareExists(firmware, devkit)) {
    fail(std::string(customFirmwareName(firmware)) + " has no build for system version " + systemVersionName(devkit));
  }
  const bool is639 = isVersion639(devkit);
  switch (nidGeneration(devkit)) {
    case NidGeneration::kClassic:
    case NidGeneration::k500:
      return ResolverTable::kAssumed5xx;
    case NidGeneration::k620:
      return firmware == CustomFirmware::kMe ? ResolverTable::kMe620 : ResolverTable::kPro620;
    case NidGeneration::k635:
      if (firmware == CustomFirmware::kMe) return ResolverTable::kMe639;
      return is639 ? ResolverTable::kPro639 : ResolverTable::kPro635;
    case NidGeneration::k660:
      if (firmware == CustomFirmware::kArk4) return ResolverTable::kArk660;
      return firmware == CustomFirmware::kMe ? ResolverTable::kMe660 : ResolverTable::kPro660;
  }
  return ResolverTable::kPro660;
}

}  // namespace model::firmware
