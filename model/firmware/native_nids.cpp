#include "model/firmware/native_nids.h"

#include "model/firmware/import_rows.h"

namespace model::firmware {
namespace {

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
  const ImportRow* row = importRowOf(library, classicNid);
  return row == nullptr ? classicNid : nativeOf(*row, nidGeneration(devkit));
}

u32 classicNidOfExport(const std::string& library, u32 nid, s32 devkit) {
  if (nid == kNotExported) return kNotExported;
  const NidGeneration generation = nidGeneration(devkit);
  u32 count = 0;
  const ImportRow* rows = importRows(&count);
  for (u32 i = 0; i < count; ++i) {
    if (nativeOf(rows[i], generation) == nid && library == rows[i].library) return rows[i].classic;
  }
  // A randomised function's classic NID is not exported where it changed.
  if (importRowOf(library, nid) != nullptr) return kNotExported;
  if (library == kRtcLibrary && nid != kTickAddSeconds && nid == tickAddSecondsRemap(generation)) {
    return generation == NidGeneration::k620 ? kNotExported : kTickAddSeconds;
  }
  if (library == kCustomFirmwareLibrary && !customFirmwareExports(library, nid, devkit)) {
    return kNotExported;
  }
  return nid;
}

u32 resolveImport(CustomFirmware firmware, const std::string& library, u32 nid, s32 devkit) {
  const NidGeneration generation = nidGeneration(devkit);
  if (generation == NidGeneration::kClassic) return nid;  // nothing to translate
  const ResolverTable table = resolverTable(firmware, devkit);
  if (library == kRtcLibrary && nid == kTickAddSeconds) return tickAddSecondsRemap(generation);
  const ImportRow* row = importRowOf(library, nid);
  if (row == nullptr) return nid;
  const u32 translated = translationOf(*row, table);
  return translated == kNoTranslation ? nid : translated;
}

bool customFirmwareExports(const std::string& library, u32 nid, s32 devkit) {
  if (library != kCustomFirmwareLibrary) return false;
  return nid != kCfwBootFrom || nidGeneration(devkit) != NidGeneration::k500;
}

}  // namespace model::firmware
