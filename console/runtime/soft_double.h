// The IEEE 754 binary64 format as the soft-double routines take it apart:
//
//   | sign (1) | exponent (11, bias 1023) | fraction (52) |
//
// Working significands carry the implicit bit at bit 55 and three bits below
// the result's last place (guard, round, sticky), so that one rounding step,
// to nearest with ties to even, serves every operation.
#pragma once
#include "console/runtime/bit_count.h"
#include "platform/types.h"

namespace runtime::binary64 {

inline constexpr int kFractionBits = 52;
inline constexpr int kExponentBias = 1023;
inline constexpr int kMaxExponent = 0x7FF;  // infinities and NaNs
inline constexpr u64 kSignBit = u64{1} << 63;
inline constexpr u64 kExponentMask = u64{0x7FF} << kFractionBits;
inline constexpr u64 kFractionMask = (u64{1} << kFractionBits) - 1;
inline constexpr u64 kImplicitBit = u64{1} << kFractionBits;
inline constexpr u64 kQuietBit = u64{1} << (kFractionBits - 1);
inline constexpr u64 kInfinity = kExponentMask;
inline constexpr u64 kDefaultNaN = kExponentMask | kQuietBit;
inline constexpr int kExtraBits = 3;  // guard, round, sticky
inline constexpr u64 kWorkingImplicitBit = kImplicitBit << kExtraBits;

inline u64 bitsOf(double value) { return __builtin_bit_cast(u64, value); }
inline double fromBits(u64 bits) { return __builtin_bit_cast(double, bits); }

inline u64 magnitudeOf(u64 bits) { return bits & ~kSignBit; }
inline bool isNaN(u64 bits) { return magnitudeOf(bits) > kInfinity; }
inline bool isInfinity(u64 bits) { return magnitudeOf(bits) == kInfinity; }
inline u64 quieted(u64 bits) { return bits | kQuietBit; }

// A finite non-zero value as significand (implicit bit at 52) and unbiased
// exponent scale, with subnormals normalised: value = significand * 2^(exponent
// - 1023 - 52).
struct Unpacked {
  u64 significand;
  int exponent;
};

inline Unpacked unpackFinite(u64 bits) {
  const int field = static_cast<int>((bits & kExponentMask) >> kFractionBits);
  const u64 fraction = bits & kFractionMask;
  if (field != 0) {
    return {fraction | kImplicitBit, field};
  }
  const int shift = leadingZeros64(fraction) - (63 - kFractionBits);
  return {fraction << shift, 1 - shift};
}

// Shifts right, folding every bit shifted out into bit 0 (sticky).
inline u64 shiftRightSticky(u64 value, int shift) {
  if (shift <= 0) {
    return value;
  }
  if (shift >= 64) {
    return value != 0 ? 1 : 0;
  }
  const bool lost = (value << (64 - shift)) != 0;
  return (value >> shift) | (lost ? 1 : 0);
}

// Rounds and packs a working significand (implicit bit at 55, or below it only
// for results that are subnormal anyway) with its biased exponent.
inline u64 roundAndPack(u64 sign, int exponent, u64 significand) {
  if (exponent >= kMaxExponent) {
    return sign | kInfinity;
  }
  if (exponent <= 0) {
    significand = shiftRightSticky(significand, 1 - exponent);
    exponent = 0;
  }
  const u32 extra = static_cast<u32>(significand & 0x7);
  u64 result = significand >> kExtraBits;
  // Normal results carry the implicit bit at 52: adding (exponent - 1) << 52
  // turns it into the exponent field. Subnormals have neither.
  if (exponent > 0) {
    result += static_cast<u64>(exponent - 1) << kFractionBits;
  }
  // Ties to even; a carry out of the fraction moves into the exponent, up to
  // infinity, which is the right result there too.
  if (extra > 4 || (extra == 4 && (result & 1) != 0)) {
    ++result;
  }
  return sign | result;
}

}  // namespace runtime::binary64
