// Inputs for checking the soft-double routines against IEEE doubles: the
// edge values, and seeded random values drawn so that every path is hit
// (cancellation, subnormal results, overflow, ties).
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace double_cases {

inline std::uint64_t bits(double value) {
  std::uint64_t result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}
inline double fromBits(std::uint64_t value) {
  double result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}
inline bool isNaN(std::uint64_t value) { return (value & ~(std::uint64_t{1} << 63)) > 0x7FF0000000000000; }

// Equal bit for bit, or both NaN (whose payloads follow our own rule, tested
// apart).
inline bool same(std::uint64_t a, std::uint64_t b) { return a == b || (isNaN(a) && isNaN(b)); }

inline std::vector<std::uint64_t> edgeValues() {
  const std::uint64_t positive[] = {
      0x0000000000000000,  // zero
      0x0000000000000001,  // smallest subnormal
      0x0000000000000002,
      0x0000000000000003,
      0x000FFFFFFFFFFFFF,  // largest subnormal
      0x0008000000000000,
      0x0010000000000000,  // smallest normal
      0x0010000000000001,
      0x001FFFFFFFFFFFFF,
      0x3CA0000000000000,  // 2^-53: half an ulp of 1
      0x3CB0000000000000,  // 2^-52: an ulp of 1
      0x3FE0000000000000,  // 0.5
      0x3FEFFFFFFFFFFFFF,  // 1 - ulp/2
      0x3FF0000000000000,  // 1
      0x3FF0000000000001,  // 1 + ulp
      0x3FF0000000000002,
      0x3FF8000000000000,  // 1.5
      0x3FFFFFFFFFFFFFFF,  // 2 - ulp
      0x4000000000000000,  // 2
      0x4008000000000000,  // 3
      0x3FD5555555555555,  // 1/3
      0x400921FB54442D18,  // pi
      0x4330000000000000,  // 2^52
      0x4340000000000000,  // 2^53
      0x41DFFFFFFFC00000,  // 2^31 - 1
      0x41E0000000000000,  // 2^31
      0x41EFFFFFFFE00000,  // 2^32 - 1
      0x43E0000000000000,  // 2^63
      0x7FE0000000000000,  // 2^1023
      0x7FEFFFFFFFFFFFFF,  // largest finite
      0x7FF0000000000000,  // infinity
      0x7FF8000000000000,  // quiet NaN
      0x7FF0000000000001,  // signalling NaN
      0x7FFC000000001234,  // quiet NaN with payload
  };
  std::vector<std::uint64_t> values;
  for (std::uint64_t value : positive) {
    values.push_back(value);
    values.push_back(value | (std::uint64_t{1} << 63));
  }
  return values;
}

// Random doubles: a third uniformly random bit patterns, the rest with
// exponents drawn from a band, so that sums cancel and products and quotients
// fall into the subnormal and overflow ranges.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  std::uint64_t next() {
    const std::uint64_t raw = random_();
    switch (random_() % 6) {
      case 0:
      case 1:
        return raw;
      case 2:  // around 1: cancellation and ties in sums
        return withExponent(raw, 1023 + static_cast<int>(random_() % 7) - 3);
      case 3:  // small: subnormal products and quotients
        return withExponent(raw, static_cast<int>(random_() % 60));
      case 4:  // large: overflow
        return withExponent(raw, 2046 - static_cast<int>(random_() % 60));
      default:  // short significands: exact results and exact ties
        return withExponent(raw & 0xFFFFFFF000000000ull,
                            900 + static_cast<int>(random_() % 250));
    }
  }

  // Pairs whose exponents are close, for sums and differences.
  std::uint64_t near(std::uint64_t other) {
    const int exponent = static_cast<int>((other >> 52) & 0x7FF);
    const int shift = static_cast<int>(random_() % 60) - 30;
    int target = exponent + shift;
    target = target < 0 ? 0 : (target > 2046 ? 2046 : target);
    return withExponent(random_(), target);
  }

  std::uint64_t raw() { return random_(); }

 private:
  std::mt19937_64 random_;

  static std::uint64_t withExponent(std::uint64_t value, int exponent) {
    return (value & 0x800FFFFFFFFFFFFFull) | (static_cast<std::uint64_t>(exponent) << 52);
  }
};

}  // namespace double_cases
