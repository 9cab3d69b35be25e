/*
 * Sorts a devkit number into a generation of NIDs and works out from it which custom firmware can
 * run there. The firmware questions all go through nidGeneration, so moving one of its bounds
 * changes their answers together. Only the 6.39 test and the printed name look at the number
 * itself. Nothing here keeps state.
 */
#include "model/firmware/system_versions.h"

#include <cstdio>

namespace model::firmware {
namespace {

// 0x06030910 is 6.39 (0x06030510 6.35): the low byte is the build.
constexpr u32 kVersionMask = 0xFFFFFF00;
constexpr u32 kVersion639 = 0x06030900;

}  // namespace

const char* customFirmwareName(CustomFirmware firmware) {
  switch (firmware) {
    case CustomFirmware::kPro: return "PRO";
    case CustomFirmware::kMe: return "ME";
    case CustomFirmware::kArk4: return "ARK-4";
    case CustomFirmware::kFiveXx: return "5.xx CFW";
  }
  return "?";
}

bool customFirmwareExists(CustomFirmware firmware, s32 devkit) {
  const NidGeneration generation = nidGeneration(devkit);
  if (generation == NidGeneration::kClassic) return false;
  if (generation == NidGeneration::k500) return firmware == CustomFirmware::kFiveXx;
  switch (firmware) {
    case CustomFirmware::kPro: return true;
    // 6.35 and 6.39 share a generation, so ME needs the finer test: 0x06030510 is refused and
    // 0x06030910 accepted.
    case CustomFirmware::kMe: return generation != NidGeneration::k635 || isVersion639(devkit);
    case CustomFirmware::kArk4: return generation == NidGeneration::k660;
    case CustomFirmware::kFiveXx: return false;
  }
  return false;
}

CustomFirmware runningFirmware(CustomFirmware asked, s32 devkit) {
  return nidGeneration(devkit) == NidGeneration::k500 ? CustomFirmware::kFiveXx : asked;
}

bool translationsAssumed(CustomFirmware firmware, s32 devkit) {
  return runningFirmware(firmware, devkit) == CustomFirmware::kFiveXx;
}

bool isVersion639(s32 devkit) { return (static_cast<u32>(devkit) & kVersionMask) == kVersion639; }

// Each bound is the first number of the next generation, so the tests must stay in ascending
// order: 0x06020010 passes the first two bounds and stops at k620. A negative devkit turns into a
// large unsigned number and lands in k660.
NidGeneration nidGeneration(s32 devkit) {
  const u32 version = static_cast<u32>(devkit);
  if (version < 0x05000000) return NidGeneration::kClassic;
  if (version < 0x06000000) return NidGeneration::k500;
  if (version < 0x06030000) return NidGeneration::k620;
  if (version < 0x06060000) return NidGeneration::k635;
  return NidGeneration::k660;
}

std::string systemVersionName(s32 devkit) {
  for (const SystemVersion& version : kSystemVersions) {
    if (version.devkit == devkit) return version.name;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<u32>(devkit));
  return text;
}

bool hasInternalMemory(s32 modelNumber) { return modelNumber == kModelPspGo; }

}  // namespace model::firmware
