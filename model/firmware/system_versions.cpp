#include "model/firmware/system_versions.h"

#include <cstdio>

namespace model::firmware {

const char* resolverStyleName(ResolverStyle style) {
  return style == ResolverStyle::kOne660Table ? "one 6.60 table" : "table per version";
}

bool resolverStyleExists(ResolverStyle style, s32 devkit) {
  return style == ResolverStyle::kTablePerVersion || nidGeneration(devkit) == NidGeneration::k660;
}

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
