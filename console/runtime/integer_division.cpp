// 64-bit division. The CPU divides 32 by 32 bits only; wider operands go
// through a shift-and-subtract loop aligned to the divisor's top bit.
#include "console/runtime/bit_count.h"
#include "console/runtime/runtime.h"

namespace {

constexpr u64 kAllOnes = ~u64{0};

u64 divideUnsigned(u64 dividend, u64 divisor, u64* remainder) {
  if (divisor == 0) {
    *remainder = dividend;
    return kAllOnes;
  }
  if ((dividend >> 32) == 0 && (divisor >> 32) == 0) {
    const u32 a = static_cast<u32>(dividend);
    const u32 b = static_cast<u32>(divisor);
    *remainder = a % b;
    return a / b;
  }
  if (divisor > dividend) {
    *remainder = dividend;
    return 0;
  }
  const int shift = runtime::leadingZeros64(divisor) - runtime::leadingZeros64(dividend);
  u64 shifted = divisor << shift;
  u64 quotient = 0;
  for (int i = 0; i <= shift; ++i) {
    quotient <<= 1;
    if (dividend >= shifted) {
      dividend -= shifted;
      quotient |= 1;
    }
    shifted >>= 1;
  }
  *remainder = dividend;
  return quotient;
}

u64 magnitude(s64 value) {
  const u64 bits = static_cast<u64>(value);
  return value < 0 ? u64{0} - bits : bits;
}

s64 withSign(u64 value, bool negative) {
  return static_cast<s64>(negative ? u64{0} - value : value);
}

}  // namespace

extern "C" {

u64 RUNTIME_ENTRY(__udivdi3)(u64 a, u64 b) {
  u64 remainder = 0;
  return divideUnsigned(a, b, &remainder);
}

u64 RUNTIME_ENTRY(__umoddi3)(u64 a, u64 b) {
  u64 remainder = 0;
  divideUnsigned(a, b, &remainder);
  return remainder;
}

// Truncating division: the quotient's sign is the operands' sign product, the
// remainder takes the dividend's. INT64_MIN / -1 wraps to INT64_MIN.
s64 RUNTIME_ENTRY(__divdi3)(s64 a, s64 b) {
  u64 remainder = 0;
  const u64 quotient = divideUnsigned(magnitude(a), magnitude(b), &remainder);
  return withSign(quotient, (a < 0) != (b < 0));
}

s64 RUNTIME_ENTRY(__moddi3)(s64 a, s64 b) {
  u64 remainder = 0;
  divideUnsigned(magnitude(a), magnitude(b), &remainder);
  return withSign(remainder, a < 0);
}

}  // extern "C"
