// The screenshot file: an uncompressed 24-bit BMP of the 480 x 272 screen,
// little-endian, a 14-byte file header and a 40-byte information header, then
// 272 rows of 480 pixels (blue, green, red), the bottom row first. 1440 bytes
// a row is a multiple of 4, so rows carry no padding.
//
//   offset size field                    value
//        0    2 signature                "BM"
//        2    4 file size                391734
//        6    4 reserved                 0
//       10    4 offset of the pixels     54
//       14    4 information header size  40
//       18    4 width                    480
//       22    4 height                   272 (positive: bottom-up)
//       26    2 planes                   1
//       28    2 bits per pixel           24
//       30    4 compression              0 (none)
//       34    4 size of the pixel data   391680
//       38    4 horizontal resolution    2834 pixels a metre (72 dpi)
//       42    4 vertical resolution      2834
//       46    4 colours used             0
//       50    4 important colours        0
#pragma once
#include "platform/types.h"

namespace velmora::bmp {

inline constexpr u32 kFileHeaderBytes = 14;
inline constexpr u32 kInfoHeaderBytes = 40;
inline constexpr u32 kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;

inline constexpr u32 kOffsetSignature = 0;
inline constexpr u32 kOffsetFileSize = 2;
inline constexpr u32 kOffsetPixelOffset = 10;
inline constexpr u32 kOffsetInfoSize = 14;
inline constexpr u32 kOffsetWidth = 18;
inline constexpr u32 kOffsetHeight = 22;
inline constexpr u32 kOffsetPlanes = 26;
inline constexpr u32 kOffsetBitsPerPixel = 28;
inline constexpr u32 kOffsetCompression = 30;
inline constexpr u32 kOffsetPixelBytes = 34;
inline constexpr u32 kOffsetHorizontalResolution = 38;
inline constexpr u32 kOffsetVerticalResolution = 42;

inline constexpr u8 kSignature[2] = {'B', 'M'};
inline constexpr u16 kPlanes = 1;
inline constexpr u16 kBitsPerPixel = 24;
inline constexpr u32 kBytesPerPixel = kBitsPerPixel / 8;
inline constexpr u32 kCompressionNone = 0;
inline constexpr u32 kPixelsPerMetre = 2834;

// The screenshot's own geometry.
inline constexpr u32 kShotWidth = 480;
inline constexpr u32 kShotHeight = 272;
inline constexpr u32 kShotRowBytes = kShotWidth * kBytesPerPixel;
inline constexpr u32 kShotPixelBytes = kShotRowBytes * kShotHeight;
inline constexpr u32 kShotFileBytes = kHeaderBytes + kShotPixelBytes;
static_assert(kShotRowBytes % 4 == 0, "rows need no padding");
static_assert(kShotFileBytes == 391734);

inline u32 readLe32(const u8* at) {
  return static_cast<u32>(at[0]) | static_cast<u32>(at[1]) << 8 | static_cast<u32>(at[2]) << 16 |
         static_cast<u32>(at[3]) << 24;
}
inline void writeLe16(u8* at, u16 value) {
  at[0] = static_cast<u8>(value);
  at[1] = static_cast<u8>(value >> 8);
}
inline void writeLe32(u8* at, u32 value) {
  for (u32 i = 0; i < 4; ++i) at[i] = static_cast<u8>(value >> (8 * i));
}

}  // namespace velmora::bmp
