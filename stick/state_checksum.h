// The checksum record of a state file (header bytes 0x80 to 0x9f): a marker,
// its version, and CRC-32s of the header and of each block, so that a load can
// tell a damaged file from a good one before it expands anything. The engine
// stamps it just before the file is written, after every other header word
// (the origin record included) has its final value.
//
//   0x80 marker   'AVCK' (the bytes "AVCK", a little-endian word)
//   0x84 version  1
//   0x88 header   CRC-32 of header bytes 0x00..0x7f and 0xa0..0xff
//   0x8c block 1  CRC-32 of block 1's block1Length bytes
//   0x90 block 2  CRC-32 of block 2's block2Length bytes
//   0x94..0x9f    zero
//
// A file whose record is all zeros was written before checksums and is taken
// as it is. The gap between the blocks is in no CRC: no reader looks at it.
// Freestanding: no console or library service.
#pragma once
#include "engine/suspend/image_header.h"
#include "platform/types.h"

namespace ambervale {

inline constexpr u32 kChecksumMarker = 0x4b435641;  // "AVCK"
inline constexpr u32 kChecksumVersion = 1;

// Word indices inside ImageHeader::checksum.
inline constexpr u32 kChecksumMarkerWord = 0;
inline constexpr u32 kChecksumVersionWord = 1;
inline constexpr u32 kChecksumHeaderWord = 2;
inline constexpr u32 kChecksumBlock1Word = 3;
inline constexpr u32 kChecksumBlock2Word = 4;
// Words from here to the record's end are zero in every version-1 record.
inline constexpr u32 kChecksumFirstSpareWord = 5;

// CRC-32 as zlib and PNG compute it (reflected polynomial 0xedb88320, all ones
// before and after). `crc` is the running value: 0 to start, the previous
// result to go on.
u32 crc32(u32 crc, const u8* bytes, u32 length);

// The CRC-32 of the header outside its checksum record.
u32 headerCrc(const suspend::ImageHeader& header);

// What a record says about its file.
enum class ChecksumRecord : u32 {
  kAbsent,   // all zeros: written before checksums
  kPresent,  // marker and version 1: the CRCs are to be checked
  kBroken,   // anything else: refused (one flipped bit must not turn the check off)
};
ChecksumRecord checksumRecordOf(const suspend::ImageHeader& header);

// Fills the record of the image that `header` starts; the blocks follow it in
// memory where the header says. The header's other words must be final.
void stampChecksum(suspend::ImageHeader& header);

}  // namespace ambervale
