// The firmware room: the system versions, console models and custom
// firmwares the model can boot, with the NIDs each exports and translates.
//
// The system versions and console models the model can play, as the kernel
// reports them (sceKernelDevkitVersion, sceKernelGetModel), and the two
// custom firmwares that translate a plug-in's classic NIDs.
#pragma once
#include <string>

#include "platform/types.h"

namespace model::firmware {

struct SystemVersion {
  const char* name;
  s32 devkit;
};
// 6.61 is the last version and the one most players run.
inline constexpr SystemVersion kSystemVersions[] = {
    {"5.00", 0x05000010}, {"5.50", 0x05050010}, {"6.20", 0x06020010}, {"6.35", 0x06030510},
    {"6.39", 0x06030910}, {"6.60", 0x06060010}, {"6.61", 0x06060110},
};

struct ConsoleModel {
  const char* name;
  s32 number;       // sceKernelGetModel
  bool discDrive;   // the PSP Go has none
  // The oldest system version it can run, where that rules cells out: the Go
  // came out with 5.70, a version of its own after the 5.xx of the list.
  // Which versions the other models shipped with is not checked (0).
  s32 firstSystem;
};
inline constexpr s32 kModelPsp1000 = 0;
inline constexpr s32 kModelPspGo = 4;
inline constexpr ConsoleModel kConsoleModels[] = {
    {"PSP-1000", kModelPsp1000, true, 0},
    {"PSP-2000", 1, true, 0},
    {"PSP-3000", 2, true, 0},
    {"PSP Go", kModelPspGo, false, 0x05070010},
    {"PSP Street", 10, true, 0},
};

// The custom firmwares whose resolvers translate a plug-in's classic NIDs.
// PRO and ME pick a table per version (PRO: 6.20, 6.35, 6.39, and 6.60 for
// 6.60 and 6.61; ME: 6.20, 6.39 and 6.60 for both, no 6.35 build); ARK-4
// translates through its one 6.60 table and runs only on 6.60 and 6.61. The
// 5.xx custom firmwares have no public resolver source: the model assumes
// they translate to their version's natives (import_tables.cpp marks it).
enum class CustomFirmware { kPro, kMe, kArk4, kFiveXx };
inline constexpr CustomFirmware kCustomFirmwares[] = {CustomFirmware::kArk4, CustomFirmware::kPro,
                                                      CustomFirmware::kMe, CustomFirmware::kFiveXx};
// "PRO", "ME", "ARK-4", "5.xx CFW".
const char* customFirmwareName(CustomFirmware firmware);
// Whether a build of that firmware exists for the version.
bool customFirmwareExists(CustomFirmware firmware, s32 devkit);
// The firmware a console configured with `asked` runs: on 5.xx only the
// 5.xx firmware exists, whatever was asked.
CustomFirmware runningFirmware(CustomFirmware asked, s32 devkit);
// Whether what the firmware's resolver makes of an import on that version is
// assumed rather than read from its source (the 5.xx firmwares).
bool translationsAssumed(CustomFirmware firmware, s32 devkit);

// The generations of randomised NIDs: the versions whose kernels export the
// same native values.
enum class NidGeneration { kClassic, k500, k620, k635, k660 };
NidGeneration nidGeneration(s32 devkit);
// 6.39 has tables of its own in the resolvers, though its natives are 6.35's.
bool isVersion639(s32 devkit);

// "6.61" for 0x06060110; hexadecimal for a version the list lacks.
std::string systemVersionName(s32 devkit);

// The Go boots its games from its internal memory ef0:, which also holds its
// plug-ins; every other model has the memory stick ms0: and a disc drive.
bool hasInternalMemory(s32 modelNumber);
// InitForKernel and SystemCtrlForKernel's boot source for a game started from
// the Go's internal memory.
inline constexpr s32 kBootFromInternalMemory = 0x50;

}  // namespace model::firmware
