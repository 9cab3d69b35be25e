// Double-precision add, subtract, multiply and divide, rounded to nearest with
// ties to even, subnormals kept. See runtime.h for the NaN rules.
#include "console/runtime/runtime.h"
#include "console/runtime/soft_double.h"

namespace {

using namespace runtime::binary64;

// The first NaN operand, quieted.
u64 propagateNaN(u64 a, u64 b) { return quieted(isNaN(a) ? a : b); }

u64 add(u64 a, u64 b) {
  if (isNaN(a) || isNaN(b)) {
    return propagateNaN(a, b);
  }
  if (isInfinity(a)) {
    return isInfinity(b) && ((a ^ b) & kSignBit) != 0 ? kDefaultNaN : a;
  }
  if (isInfinity(b)) {
    return b;
  }
  if (magnitudeOf(a) == 0) {
    // -0 + -0 is -0; every other sum of zeros is +0.
    return magnitudeOf(b) == 0 ? (a & b) : b;
  }
  if (magnitudeOf(b) == 0) {
    return a;
  }
  if (magnitudeOf(a) < magnitudeOf(b)) {
    const u64 larger = b;
    b = a;
    a = larger;
  }
  const u64 sign = a & kSignBit;
  const bool subtract = ((a ^ b) & kSignBit) != 0;
  Unpacked x = unpackFinite(a);
  const Unpacked y = unpackFinite(b);
  u64 big = x.significand << kExtraBits;
  const u64 small = shiftRightSticky(y.significand << kExtraBits, x.exponent - y.exponent);
  if (subtract) {
    big -= small;
    if (big == 0) {
      return 0;  // exact cancellation is +0 when rounding to nearest
    }
    const int shift =
        runtime::leadingZeros64(big) - runtime::leadingZeros64(kWorkingImplicitBit);
    big <<= shift;
    x.exponent -= shift;
  } else {
    big += small;
    if ((big & (kWorkingImplicitBit << 1)) != 0) {
      big = shiftRightSticky(big, 1);
      ++x.exponent;
    }
  }
  return roundAndPack(sign, x.exponent, big);
}

// 53 x 53 bits: the 106-bit product as high and low 64-bit halves.
void multiplyWide(u64 a, u64 b, u64& high, u64& low) {
  const u64 a0 = static_cast<u32>(a);
  const u64 a1 = a >> 32;
  const u64 b0 = static_cast<u32>(b);
  const u64 b1 = b >> 32;
  const u64 p00 = a0 * b0;
  const u64 p01 = a0 * b1;
  const u64 p10 = a1 * b0;
  const u64 p11 = a1 * b1;
  const u64 middle = (p00 >> 32) + static_cast<u32>(p01) + static_cast<u32>(p10);
  low = (middle << 32) | static_cast<u32>(p00);
  high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

u64 multiply(u64 a, u64 b) {
  if (isNaN(a) || isNaN(b)) {
    return propagateNaN(a, b);
  }
  const u64 sign = (a ^ b) & kSignBit;
  const bool aZero = magnitudeOf(a) == 0;
  const bool bZero = magnitudeOf(b) == 0;
  if (isInfinity(a) || isInfinity(b)) {
    return aZero || bZero ? kDefaultNaN : sign | kInfinity;
  }
  if (aZero || bZero) {
    return sign;
  }
  const Unpacked x = unpackFinite(a);
  const Unpacked y = unpackFinite(b);
  u64 high = 0;
  u64 low = 0;
  multiplyWide(x.significand, y.significand, high, low);
  // The product of two [2^52, 2^53) significands lies in [2^104, 2^106).
  // Bring its top bit to 55: a right shift by 49 or 50 over the 128 bits.
  int exponent = x.exponent + y.exponent - kExponentBias;
  int shift = 49;
  if ((high >> (105 - 64)) != 0) {
    shift = 50;
    ++exponent;
  }
  const u64 lost = low & ((u64{1} << shift) - 1);
  u64 significand = (high << (64 - shift)) | (low >> shift);
  if (lost != 0) {
    significand |= 1;
  }
  return roundAndPack(sign, exponent, significand);
}

u64 divide(u64 a, u64 b) {
  if (isNaN(a) || isNaN(b)) {
    return propagateNaN(a, b);
  }
  const u64 sign = (a ^ b) & kSignBit;
  const bool aZero = magnitudeOf(a) == 0;
  const bool bZero = magnitudeOf(b) == 0;
  if (isInfinity(a)) {
    return isInfinity(b) ? kDefaultNaN : sign | kInfinity;
  }
  if (isInfinity(b)) {
    return sign;
  }
  if (bZero) {
    return aZero ? kDefaultNaN : sign | kInfinity;
  }
  if (aZero) {
    return sign;
  }
  const Unpacked x = unpackFinite(a);
  const Unpacked y = unpackFinite(b);
  int exponent = x.exponent - y.exponent + kExponentBias;
  u64 remainder = x.significand;
  if (remainder < y.significand) {
    remainder <<= 1;
    --exponent;
  }
  // One quotient bit per step: the implicit bit, 52 fraction bits, guard and
  // round; whatever remains is sticky.
  u64 quotient = 0;
  for (int bit = 0; bit < 53 + kExtraBits - 1; ++bit) {
    quotient <<= 1;
    if (remainder >= y.significand) {
      remainder -= y.significand;
      quotient |= 1;
    }
    remainder <<= 1;
  }
  quotient = (quotient << 1) | (remainder != 0 ? 1 : 0);
  return roundAndPack(sign, exponent, quotient);
}

}  // namespace

extern "C" {

double RUNTIME_ENTRY(__adddf3)(double a, double b) { return fromBits(add(bitsOf(a), bitsOf(b))); }

double RUNTIME_ENTRY(__subdf3)(double a, double b) {
  const u64 y = bitsOf(b);
  // A NaN subtrahend comes back as it was, not with its sign flipped.
  return fromBits(isNaN(y) && !isNaN(bitsOf(a)) ? quieted(y) : add(bitsOf(a), y ^ kSignBit));
}

double RUNTIME_ENTRY(__muldf3)(double a, double b) {
  return fromBits(multiply(bitsOf(a), bitsOf(b)));
}

double RUNTIME_ENTRY(__divdf3)(double a, double b) {
  return fromBits(divide(bitsOf(a), bitsOf(b)));
}

double RUNTIME_ENTRY(__negdf2)(double a) { return fromBits(bitsOf(a) ^ kSignBit); }

}  // extern "C"
