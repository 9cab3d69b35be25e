// The console loader's view of a PRX file: the values it checks and the
// layouts of the records it walks.
#pragma once
#include <cstdint>

namespace prx {

// e_type of a relocatable kernel-loadable module; ld writes 2 (ET_EXEC).
inline constexpr std::uint16_t kElfTypePrx = 0xFFA0;
// Section type of the loader's relocation tables (8-byte REL entries with the
// segment numbers in r_info bits 8-23).
inline constexpr std::uint32_t kSectionPrxRelocations = 0x700000A0;
// The first program header's p_paddr carries the module info's file offset,
// with this bit set for a kernel module.
inline constexpr std::uint32_t kKernelModuleInfoBit = 0x80000000;
// Image data starts here: the ELF header and one program header, rounded to 16.
inline constexpr std::uint32_t kImageFileOffset = 0x60;
inline constexpr std::uint32_t kSegmentAlign = 0x10;
inline constexpr std::uint32_t kSegmentFlagsReadExecute = 5;

// Relocation types the loader accepts; every other type makes it refuse.
inline constexpr std::uint32_t kRelocNone = 0;
inline constexpr std::uint32_t kRelocMips16 = 1;
inline constexpr std::uint32_t kRelocMips32 = 2;
inline constexpr std::uint32_t kRelocMips26 = 4;
inline constexpr std::uint32_t kRelocHi16 = 5;
inline constexpr std::uint32_t kRelocLo16 = 6;
// Types a linked module may carry that the packer handles by name.
inline constexpr std::uint32_t kRelocRel32 = 3;
inline constexpr std::uint32_t kRelocGpRel16 = 7;
inline constexpr std::uint32_t kRelocLiteral = 8;
inline constexpr std::uint32_t kRelocGot16 = 9;
inline constexpr std::uint32_t kRelocPc16 = 10;
inline constexpr std::uint32_t kRelocCall16 = 11;
inline constexpr std::uint32_t kRelocGpRel32 = 12;
inline constexpr std::uint32_t kRelocJalr = 37;

constexpr bool loaderAcceptsRelocation(std::uint32_t type) {
  return type == kRelocNone || type == kRelocMips16 || type == kRelocMips32 ||
         type == kRelocMips26 || type == kRelocHi16 || type == kRelocLo16;
}

// r_info of a loader relocation: | 0 (8) | ADDR_BASE (8) | OFS_BASE (8) | type (8) |
constexpr std::uint32_t relocationType(std::uint32_t info) { return info & 0xFF; }
constexpr std::uint32_t relocationOffsetSegment(std::uint32_t info) { return (info >> 8) & 0xFF; }
constexpr std::uint32_t relocationAddressSegment(std::uint32_t info) {
  return (info >> 16) & 0xFF;
}

// Module info record (.rodata.sceModuleInfo), 52 bytes.
inline constexpr std::uint32_t kModuleInfoSize = 52;
inline constexpr std::uint32_t kModuleInfoAttribute = 0x00;   // u16
inline constexpr std::uint32_t kModuleInfoVersion = 0x02;     // u8 minor, u8 major
inline constexpr std::uint32_t kModuleInfoName = 0x04;        // 27 chars + NUL
inline constexpr std::uint32_t kModuleNameCapacity = 28;
inline constexpr std::uint32_t kModuleInfoGp = 0x20;
// gp points this far past where small data would start (the linker script's
// _gp), so it may lie past the image's end by up to this much.
inline constexpr std::uint32_t kGpBias = 0x7FF0;
inline constexpr std::uint32_t kModuleInfoEntTop = 0x24;
inline constexpr std::uint32_t kModuleInfoEntEnd = 0x28;
inline constexpr std::uint32_t kModuleInfoStubTop = 0x2C;
inline constexpr std::uint32_t kModuleInfoStubEnd = 0x30;
inline constexpr std::uint16_t kModuleAttributeKernel = 0x1000;
// Kernel, cannot stop, exclusive load, exclusive start.
inline constexpr std::uint16_t kKernelPluginAttribute = 0x1007;

// Export entry (.lib.ent), 4 words.
inline constexpr std::uint32_t kExportEntryWords = 4;
inline constexpr std::uint32_t kExportEntrySize = kExportEntryWords * 4;
inline constexpr std::uint16_t kExportAttributeSyslib = 0x8000;
inline constexpr std::uint16_t kExportAttributeAuto = 0x0001;
// Import entry (.lib.stub), 5 words.
inline constexpr std::uint32_t kImportEntryWords = 5;
inline constexpr std::uint32_t kImportEntrySize = kImportEntryWords * 4;
inline constexpr std::uint32_t kStubSize = 8;
// What a kernel importer's stub holds until the loader writes `j target`
// over the first word; the second stays as the jump's delay slot.
inline constexpr std::uint32_t kStubWordJrRa = 0x03E00008;
inline constexpr std::uint32_t kStubWordNop = 0x00000000;

// The module's own unnamed export (syslib): standard NIDs, SHA-1 of the names.
inline constexpr std::uint32_t kNidModuleStart = 0xD632ACDB;
inline constexpr std::uint32_t kNidModuleStop = 0xCEE8593C;
inline constexpr std::uint32_t kNidModuleRebootBefore = 0x2F064FA6;
inline constexpr std::uint32_t kNidModuleInfo = 0xF01D73A7;
// Exporting it would switch off the custom firmware's NID translation that the
// classic import NIDs rely on.
inline constexpr std::uint32_t kNidModuleSdkVersion = 0x11B97506;

}  // namespace prx
