// The NIDs each system version's kernel libraries export natively, one row per
// randomised function, and the translation a custom firmware's resolver makes
// of a plug-in's classic (1.50-era) NID. Functions of the libraries whose NIDs
// never changed are exported under their classic NID on every version.
#pragma once
#include <string>

#include "model/firmware/import_rows.h"
#include "model/firmware/system_versions.h"
#include "platform/types.h"

namespace model::firmware {

// The NID under which this version's kernel exports the function known by
// `classicNid`, or kNotExported.
u32 nativeNid(const std::string& library, u32 classicNid, s32 devkit);

// The classic NID of the function this version's kernel exports under
// `nid`, or kNotExported when it exports nothing there.
u32 classicNidOfExport(const std::string& library, u32 nid, s32 devkit);

// What the custom firmware's resolver turns a plug-in's import into before
// the loader links it; a NID its table does not hold passes unchanged.
u32 resolveImport(CustomFirmware firmware, const std::string& library, u32 nid, s32 devkit);

// Whether the custom firmware of this version exports its own function
// (SystemCtrlForKernel) under `nid`.
bool customFirmwareExports(const std::string& library, u32 nid, s32 devkit);

}  // namespace model::firmware
