// CRC-32 with a 256-entry table (1 KiB, built by the compiler), a word read at
// a time: on the console it runs in the engine's thread over the whole file,
// once before a write and once after a read, at 7 instructions a byte (28 a
// word as gcc compiles it for the console's CPU; byte by byte it was 10). A
// table-less loop would take about five times as long; larger tables (slicing
// by 4 or 8) would halve it but take 4 to 8 KiB of the 16 KiB data cache that
// the image streams through.
#include "stick/state_checksum.h"

namespace ambervale {
namespace {

constexpr u32 kCrcPolynomial = 0xedb88320;  // x^32 + x^26 + ... + 1, reflected

struct CrcTable {
  u32 entries[256];
};

constexpr CrcTable makeCrcTable() {
  CrcTable table{};
  for (u32 i = 0; i < 256; ++i) {
    u32 value = i;
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 1) != 0 ? (value >> 1) ^ kCrcPolynomial : value >> 1;
    }
    table.entries[i] = value;
  }
  return table;
}

constexpr CrcTable kCrcTable = makeCrcTable();
static_assert(kCrcTable.entries[1] == 0x77073096 && kCrcTable.entries[255] == 0x2d02ef8d);

}  // namespace

u32 crc32(u32 crc, const u8* bytes, u32 length) {
  u32 value = ~crc;
  u32 i = 0;
  for (; i < length && (reinterpret_cast<__UINTPTR_TYPE__>(bytes + i) & 3) != 0; ++i) {
    value = kCrcTable.entries[(value ^ bytes[i]) & 0xff] ^ (value >> 8);
  }
  // Little-endian words: the first byte is the low one, as the CRC takes it.
  for (; length - i >= 4; i += 4) {
    u32 word;
    __builtin_memcpy(&word, __builtin_assume_aligned(bytes + i, 4), 4);
    value ^= word;
    value = kCrcTable.entries[value & 0xff] ^ (value >> 8);
    value = kCrcTable.entries[value & 0xff] ^ (value >> 8);
    value = kCrcTable.entries[value & 0xff] ^ (value >> 8);
    value = kCrcTable.entries[value & 0xff] ^ (value >> 8);
  }
  for (; i < length; ++i) {
    value = kCrcTable.entries[(value ^ bytes[i]) & 0xff] ^ (value >> 8);
  }
  return ~value;
}

u32 headerCrc(const suspend::ImageHeader& header) {
  const u8* bytes = reinterpret_cast<const u8*>(&header);
  const u32 crc = crc32(0, bytes, suspend::kChecksumRecordOffset);
  return crc32(crc, bytes + suspend::kOriginRecordOffset, suspend::kHeaderBytes - suspend::kOriginRecordOffset);
}

ChecksumRecord checksumRecordOf(const suspend::ImageHeader& header) {
  const u32* record = header.checksum;
  u32 spare = 0;
  for (u32 i = kChecksumFirstSpareWord; i < suspend::kChecksumRecordWords; ++i) spare |= record[i];
  if (record[kChecksumMarkerWord] == kChecksumMarker) {
    return record[kChecksumVersionWord] == kChecksumVersion && spare == 0 ? ChecksumRecord::kPresent
                                                                           : ChecksumRecord::kBroken;
  }
  u32 any = record[kChecksumMarkerWord] | spare;
  for (u32 i = kChecksumVersionWord; i < kChecksumFirstSpareWord; ++i) any |= record[i];
  return any == 0 ? ChecksumRecord::kAbsent : ChecksumRecord::kBroken;
}

void stampChecksum(suspend::ImageHeader& header) {
  const u8* image = reinterpret_cast<const u8*>(&header);
  u32* record = header.checksum;
  for (u32 i = 0; i < suspend::kChecksumRecordWords; ++i) record[i] = 0;
  record[kChecksumMarkerWord] = kChecksumMarker;
  record[kChecksumVersionWord] = kChecksumVersion;
  record[kChecksumBlock1Word] = crc32(0, image + header.block1Offset, header.block1Length);
  record[kChecksumBlock2Word] = crc32(0, image + header.block2Offset, header.block2Length);
  record[kChecksumHeaderWord] = headerCrc(header);
}

}  // namespace ambervale
