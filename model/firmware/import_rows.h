// Every randomised kernel function the modules may import, as the public
// per-version export lists and the custom firmwares' resolver tables give it:
// the NID each generation's kernel exports it under, and what each
// firmware's table translates the classic NID to. import_facts.md holds the
// outside review's table these rows come from; a test holds them against it.
#pragma once
#include <string>

#include "model/firmware/system_versions.h"
#include "platform/types.h"

namespace model::firmware {

// A native column's value for a function the version does not export.
inline constexpr u32 kNotExported = 0;
// A translation column's value where the firmware's table has no row: the
// NID passes unchanged.
inline constexpr u32 kNoTranslation = 0;
// A function the version exports under a NID no public list names (5.xx's
// display calls). The model stands in the classic NID's complement for it.
inline constexpr u32 kUnnamedNative = 0xFFFFFFFF;
constexpr u32 unnamedNativeStandIn(u32 classic) { return ~classic; }

// The syscon's HR wake-up status, known to the model by the NID 5.00-5.55
// export it under: the call PRO's and ME's tables reach on 6.35/6.39 when
// asked for the WLAN power status, as the documentation project reads them.
inline constexpr u32 kHrWakeupStatus = 0xBEDA2264;

// The resolver tables, one column each.
enum class ResolverTable : u32 {
  kArk660, kPro660, kMe660, kPro639, kMe639, kPro635, kPro620, kMe620,
  kAssumed5xx,  // no public source: assumed to translate to the natives
  kCount,
};

struct ImportRow {
  const char* library;
  u32 classic;
  const char* name;
  // By generation: 5.00-5.55, 6.00-6.20, 6.30-6.39, 6.60-6.61.
  u32 native500;
  u32 native620;
  u32 native635;
  u32 native660;
  u32 translated[static_cast<u32>(ResolverTable::kCount)];
};

// The rows; `count` receives their number.
const ImportRow* importRows(u32* count);
// The row of a library's function by its classic NID, or null.
const ImportRow* importRowOf(const std::string& library, u32 classic);

// The row's native in the generation, the stand-in of an unnamed one
// resolved; kNotExported where the version lacks it.
u32 nativeOf(const ImportRow& row, NidGeneration generation);
// What the table translates the row's classic NID to, kNoTranslation for none.
u32 translationOf(const ImportRow& row, ResolverTable table);

// The table a firmware uses on a version. Fails the run for a firmware
// that has no build for it.
ResolverTable resolverTable(CustomFirmware firmware, s32 devkit);

}  // namespace model::firmware
