// Conversions between doubles and integers, and between float and double.
// Integer results truncate toward zero and saturate; NaN converts to 0.
#include "console/runtime/runtime.h"
#include "console/runtime/soft_double.h"

namespace {

using namespace runtime::binary64;

// An integer magnitude as a double, rounded.
u64 fromMagnitude(u64 sign, u64 magnitude) {
  if (magnitude == 0) {
    return sign;
  }
  const int top = 63 - runtime::leadingZeros64(magnitude);
  // Place the top bit at 55 (the working implicit bit), keeping what falls off
  // as sticky.
  const int shift = top - (kFractionBits + kExtraBits);
  const u64 significand =
      shift > 0 ? shiftRightSticky(magnitude, shift) : magnitude << (0 - shift);
  return roundAndPack(sign, top + kExponentBias, significand);
}

// Truncates the magnitude toward zero; `limit` is the largest magnitude the
// result may have, returned for anything larger.
u64 truncatedMagnitude(u64 bits, u64 limit) {
  if (magnitudeOf(bits) == 0) {
    return 0;
  }
  const Unpacked value = unpackFinite(bits);
  const int scale = value.exponent - kExponentBias;  // value = significand * 2^(scale - 52)
  if (scale < 0) {
    return 0;
  }
  if (scale > 63) {
    return limit;
  }
  const u64 magnitude =
      scale >= kFractionBits ? value.significand << (scale - kFractionBits)
                             : value.significand >> (kFractionBits - scale);
  return magnitude > limit ? limit : magnitude;
}

s64 toSigned(double value, u64 positiveLimit) {
  const u64 bits = bitsOf(value);
  if (isNaN(bits)) {
    return 0;
  }
  const bool negative = (bits & kSignBit) != 0;
  const u64 magnitude = truncatedMagnitude(bits, negative ? positiveLimit + 1 : positiveLimit);
  return static_cast<s64>(negative ? u64{0} - magnitude : magnitude);
}

u64 toUnsigned(double value, u64 limit) {
  const u64 bits = bitsOf(value);
  if (isNaN(bits) || (bits & kSignBit) != 0) {
    return 0;  // negative values truncate to 0 or saturate there
  }
  return truncatedMagnitude(bits, limit);
}

constexpr u64 kMaxS32 = 0x7FFFFFFF;
constexpr u64 kMaxU32 = 0xFFFFFFFF;
constexpr u64 kMaxS64 = 0x7FFFFFFFFFFFFFFF;
constexpr u64 kMaxU64 = 0xFFFFFFFFFFFFFFFF;

// binary32: | sign (1) | exponent (8, bias 127) | fraction (23) |
constexpr int kFloatFractionBits = 23;
constexpr int kFloatBias = 127;
constexpr u32 kFloatSignBit = 0x80000000u;
constexpr u32 kFloatExponentMask = 0x7F800000u;
constexpr u32 kFloatFractionMask = 0x007FFFFFu;
constexpr u32 kFloatInfinity = kFloatExponentMask;
constexpr u32 kFloatQuietBit = 0x00400000u;
constexpr int kFractionWidening = kFractionBits - kFloatFractionBits;  // 29

}  // namespace

extern "C" {

double RUNTIME_ENTRY(__floatsidf)(s32 value) {
  const u64 sign = value < 0 ? kSignBit : 0;
  const u32 bits = static_cast<u32>(value);
  return fromBits(fromMagnitude(sign, value < 0 ? 0u - bits : bits));
}

double RUNTIME_ENTRY(__floatunsidf)(u32 value) { return fromBits(fromMagnitude(0, value)); }

double RUNTIME_ENTRY(__floatdidf)(s64 value) {
  const u64 bits = static_cast<u64>(value);
  return fromBits(fromMagnitude(value < 0 ? kSignBit : 0, value < 0 ? u64{0} - bits : bits));
}

double RUNTIME_ENTRY(__floatundidf)(u64 value) { return fromBits(fromMagnitude(0, value)); }

s32 RUNTIME_ENTRY(__fixdfsi)(double value) { return static_cast<s32>(toSigned(value, kMaxS32)); }
u32 RUNTIME_ENTRY(__fixunsdfsi)(double value) {
  return static_cast<u32>(toUnsigned(value, kMaxU32));
}
s64 RUNTIME_ENTRY(__fixdfdi)(double value) { return toSigned(value, kMaxS64); }
u64 RUNTIME_ENTRY(__fixunsdfdi)(double value) { return toUnsigned(value, kMaxU64); }

double RUNTIME_ENTRY(__extendsfdf2)(float value) {
  const u32 bits = __builtin_bit_cast(u32, value);
  const u64 sign = static_cast<u64>(bits & kFloatSignBit) << 32;
  const u32 exponent = (bits & kFloatExponentMask) >> kFloatFractionBits;
  const u64 fraction = bits & kFloatFractionMask;
  if (exponent == 0xFF) {
    // Infinity, or NaN made quiet with its payload kept.
    const u64 payload = fraction << kFractionWidening;
    return fromBits(sign | kInfinity | (fraction != 0 ? payload | kQuietBit : 0));
  }
  if (exponent == 0) {
    if (fraction == 0) {
      return fromBits(sign);
    }
    // Subnormal floats are normal doubles.
    const int shift = runtime::leadingZeros64(fraction) - (63 - kFractionBits);
    const u64 significand = fraction << shift;
    const int biased = 1 - kFloatBias + kExponentBias - (shift - kFractionWidening);
    return fromBits(sign | (static_cast<u64>(biased) << kFractionBits) |
                    (significand & kFractionMask));
  }
  const u64 biased = exponent - kFloatBias + kExponentBias;
  return fromBits(sign | (biased << kFractionBits) | (fraction << kFractionWidening));
}

float RUNTIME_ENTRY(__truncdfsf2)(double value) {
  const u64 bits = bitsOf(value);
  const u32 sign = static_cast<u32>((bits & kSignBit) >> 32);
  if (isNaN(bits)) {
    const u32 payload = static_cast<u32>((bits & kFractionMask) >> kFractionWidening);
    return __builtin_bit_cast(float, sign | kFloatInfinity | kFloatQuietBit | payload);
  }
  if (isInfinity(bits)) {
    return __builtin_bit_cast(float, sign | kFloatInfinity);
  }
  if (magnitudeOf(bits) == 0) {
    return __builtin_bit_cast(float, sign);
  }
  const Unpacked x = unpackFinite(bits);
  // Working significand: implicit bit at 26 (23 fraction bits, then guard,
  // round, sticky), everything below folded into sticky.
  u64 significand = shiftRightSticky(x.significand, kFractionWidening - 3);
  int exponent = x.exponent - kExponentBias + kFloatBias;
  if (exponent >= 0xFF) {
    return __builtin_bit_cast(float, sign | kFloatInfinity);
  }
  if (exponent <= 0) {
    significand = shiftRightSticky(significand, 1 - exponent);
    exponent = 0;
  }
  const u32 extra = static_cast<u32>(significand & 0x7);
  u32 result = static_cast<u32>(significand >> 3);
  if (exponent > 0) {
    result += static_cast<u32>(exponent - 1) << kFloatFractionBits;
  }
  if (extra > 4 || (extra == 4 && (result & 1) != 0)) {
    ++result;
  }
  return __builtin_bit_cast(float, sign | result);
}

}  // extern "C"
