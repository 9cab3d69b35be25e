// 64-bit division and the bit builtins against the host's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "console/runtime/runtime.h"

namespace {

TEST(IntegerRuntime, DivisionAgreesWithTheHost) {
  // The fixed seed gives the same operands on each run, so a failing pair comes up again.
  std::mt19937_64 random(2024);
  for (int i = 0; i < 300000; ++i) {
    // Both operands of every width, so both the 32-bit and the long path run.
    const std::uint64_t a = random() >> (random() % 64);
    std::uint64_t b = random() >> (random() % 64);
    // A shift near 63 often leaves zero, and the host's own division by zero is undefined.
    if (b == 0) {
      b = 1;
    }
    ASSERT_EQ(ambervale_runtime___udivdi3(a, b), a / b) << a << " / " << b;
    ASSERT_EQ(ambervale_runtime___umoddi3(a, b), a % b) << a << " % " << b;
    // Negating while still unsigned wraps instead of overflowing. The signs go through their four
    // pairings: i = 0 negates both, 1 neither, 2 only a, 3 only b.
    const auto sa = static_cast<std::int64_t>(i % 2 ? a : 0 - a);
    const auto sb = static_cast<std::int64_t>(i % 3 ? b : 0 - b);
    // This quotient, 2^63, does not fit in 64 signed bits, so the host cannot supply an expected
    // value; DivisionEdges checks the pair against constants.
    if (!(sa == std::numeric_limits<std::int64_t>::min() && sb == -1)) {
      ASSERT_EQ(ambervale_runtime___divdi3(sa, sb), sa / sb) << sa << " / " << sb;
      ASSERT_EQ(ambervale_runtime___moddi3(sa, sb), sa % sb) << sa << " % " << sb;
    }
  }
}

TEST(IntegerRuntime, DivisionEdges) {
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(ambervale_runtime___divdi3(min, -1), min);  // wraps, never traps
  EXPECT_EQ(ambervale_runtime___moddi3(min, -1), 0);
  EXPECT_EQ(ambervale_runtime___udivdi3(~0ull, 1), ~0ull);
  EXPECT_EQ(ambervale_runtime___udivdi3(~0ull, ~0ull), 1u);
  EXPECT_EQ(ambervale_runtime___umoddi3(12345, 0), 12345u);  // by zero: the dividend remains
  EXPECT_EQ(ambervale_runtime___moddi3(-12345, 0), -12345);
}

TEST(IntegerRuntime, BitBuiltins) {
  std::mt19937 random(5);
  for (int i = 0; i < 100000; ++i) {
    const std::uint32_t value = static_cast<std::uint32_t>(random()) >> (random() % 32);
    // The host's clz and ctz builtins are undefined for zero; the population count and byte swap
    // below take it too.
    if (value != 0) {
      ASSERT_EQ(ambervale_runtime___clzsi2(value), __builtin_clz(value));
      ASSERT_EQ(ambervale_runtime___ctzsi2(value), __builtin_ctz(value));
    }
    ASSERT_EQ(ambervale_runtime___popcountsi2(value), __builtin_popcount(value));
    ASSERT_EQ(ambervale_runtime___bswapsi2(value), __builtin_bswap32(value));
    // The generator yields 32 bits, so the low half is filled without touching value above it.
    const std::uint64_t wide = (static_cast<std::uint64_t>(value) << 32) | random();
    ASSERT_EQ(ambervale_runtime___bswapdi2(wide), __builtin_bswap64(wide));
  }
}

}  // namespace
