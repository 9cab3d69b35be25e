// The soft-double routines, compiled for the host, bit for bit against the
// host's IEEE doubles (SSE2: binary64, round to nearest even, subnormals kept).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "console/runtime/runtime.h"
#include "tests/console/runtime/double_cases.h"

namespace {

using double_cases::bits;
using double_cases::fromBits;
using double_cases::same;

// Checks soft-double routines by running them and the host's own arithmetic on the same operands
// and comparing bit patterns. Operands come from a shared list of edge values and from generators
// with fixed seeds, so a failing run can be repeated. Rounding ties and NaN results are checked
// against written-out expectations instead. Most loops count their mismatches, print the first
// five and assert a total of zero at the end, which keeps a broken routine from flooding the log.
constexpr int kRandomPairs = 200000;

using Binary = double (*)(double, double);

// Pairs a routine with its host counterpart under one signature, so one loop can drive all four
// operations.
struct Operation {
  const char* name;
  Binary soft;
  double (*host)(double, double);
};

double hostAdd(double a, double b) { return a + b; }
double hostSub(double a, double b) { return a - b; }
double hostMul(double a, double b) { return a * b; }
double hostDiv(double a, double b) { return a / b; }

const Operation kOperations[] = {
    {"add", ambervale_runtime___adddf3, hostAdd},
    {"sub", ambervale_runtime___subdf3, hostSub},
    {"mul", ambervale_runtime___muldf3, hostMul},
    {"div", ambervale_runtime___divdf3, hostDiv},
};

// The caller owns the failure count and passes it in by reference, so the limit of five messages
// spans its whole loop. The caller must also assert that the count is zero, since mismatches after
// the fifth are silent here.
void expectSame(const Operation& op, std::uint64_t a, std::uint64_t b, int& failures) {
  const std::uint64_t want = bits(op.host(fromBits(a), fromBits(b)));
  const std::uint64_t got = bits(op.soft(fromBits(a), fromBits(b)));
  if (!same(want, got) && ++failures <= 5) {
    // The raw patterns are printed as well because two NaNs with different payloads look alike as
    // hexfloat.
    ADD_FAILURE() << op.name << "(" << std::hexfloat << fromBits(a) << ", " << fromBits(b)
                  << ") = " << fromBits(got) << ", host " << fromBits(want) << std::hex
                  << " [" << a << " " << b << " -> " << got << " vs " << want << "]";
  }
}

TEST(SoftDouble, ArithmeticOnEdgeValues) {
  const std::vector<std::uint64_t> edges = double_cases::edgeValues();
  for (const Operation& op : kOperations) {
    int failures = 0;
    for (std::uint64_t a : edges) {
      for (std::uint64_t b : edges) {
        expectSame(op, a, b, failures);
      }
    }
    EXPECT_EQ(failures, 0) << op.name;
  }
}

TEST(SoftDouble, ArithmeticOnRandomValues) {
  for (const Operation& op : kOperations) {
    // The first letters a, s, m and d differ, so each operation draws its own sequence: add is
    // seeded with 0x5EED0061.
    double_cases::Generator generator(0x5EED0000u + static_cast<unsigned>(op.name[0]));
    int failures = 0;
    for (int i = 0; i < kRandomPairs; ++i) {
      const std::uint64_t a = generator.next();
      // Even rounds derive b from a, odd rounds draw it independently.
      const std::uint64_t b = (i % 2 == 0) ? generator.near(a) : generator.next();
      expectSame(op, a, b, failures);
    }
    EXPECT_EQ(failures, 0) << op.name;
  }
}

TEST(SoftDouble, HalfwayCasesRoundToEven) {
  // The spacing of doubles from 1 to 2, so adding ulp / 2 to 1.0 lands exactly between two
  // neighbours.
  const double ulp = std::ldexp(1.0, -52);
  struct Case {
    double a, b, sum;
  };
  // The largest double has a spacing of 2^971, so adding 2^970 lands exactly halfway to 2^1024.
  // Its last fraction bit is odd, so the tie rounds up, to infinity.
  const Case cases[] = {
      {1.0, ulp / 2, 1.0},                      // tie, even below
      {1.0 + ulp, ulp / 2, 1.0 + 2 * ulp},      // tie, even above
      {1.0, ulp / 2 + ulp / 4, 1.0 + ulp},      // above the tie
      {std::numeric_limits<double>::max(), std::ldexp(1.0, 970),
       std::numeric_limits<double>::infinity()},  // tie to overflow
      {std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), 0.0},
  };
  for (const Case& c : cases) {
    // Comparing bits also checks the sign of zero: x + (-x) must give +0.0, which == could not
    // tell from -0.0.
    EXPECT_EQ(bits(ambervale_runtime___adddf3(c.a, c.b)), bits(c.sum)) << std::hexfloat << c.a
                                                                        << " + " << c.b;
  }
  // Products and quotients that land exactly halfway between two subnormals.
  const double tiny = std::numeric_limits<double>::denorm_min();
  // In units of the smallest subnormal, the exact results here are 0.5, 1.5, 1.5 and 2.5. Each tie
  // goes to the even neighbour: 0, 2, 2 and 2.
  EXPECT_EQ(bits(ambervale_runtime___muldf3(tiny, 0.5)), bits(0.0));
  EXPECT_EQ(bits(ambervale_runtime___muldf3(3 * tiny, 0.5)), bits(2 * tiny));
  EXPECT_EQ(bits(ambervale_runtime___divdf3(3 * tiny, 2.0)), bits(2 * tiny));
  EXPECT_EQ(bits(ambervale_runtime___divdf3(5 * tiny, 2.0)), bits(2 * tiny));
}

// Expectations are fixed patterns because the host is no reference here: SSE2 sets the sign bit of
// the NaN it makes for an invalid operation, while these routines must return 0x7FF8000000000000.
// A NaN operand comes back with its sign and payload and with bit 51 set, so 0x7FF0000000000123
// becomes 0x7FF8000000000123.
TEST(SoftDouble, NaNsFollowOurRule) {
  const double signalling = fromBits(0x7FF0000000000123);  // comes back quiet
  const double negativeQuiet = fromBits(0xFFF8000000000456);
  const double one = 1.0;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double result;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"first NaN wins", ambervale_runtime___adddf3(signalling, negativeQuiet), 0x7FF8000000000123},
      {"second NaN kept", ambervale_runtime___muldf3(one, negativeQuiet), 0xFFF8000000000456},
      {"subtrahend NaN not negated", ambervale_runtime___subdf3(one, negativeQuiet),
       0xFFF8000000000456},
      {"quotient", ambervale_runtime___divdf3(signalling, one), 0x7FF8000000000123},
      {"inf - inf", ambervale_runtime___subdf3(inf, inf), 0x7FF8000000000000},
      {"0 * inf", ambervale_runtime___muldf3(0.0, -inf), 0x7FF8000000000000},
      {"0 / 0", ambervale_runtime___divdf3(0.0, -0.0), 0x7FF8000000000000},
      {"inf / inf", ambervale_runtime___divdf3(inf, inf), 0x7FF8000000000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bits(c.result), c.expected) << c.what;
  }
}

TEST(SoftDouble, ComparisonsAgreeWithTheHost) {
  std::vector<std::uint64_t> values = double_cases::edgeValues();
  double_cases::Generator generator(0xC0FFEE);
  for (int i = 0; i < 2000; ++i) {
    values.push_back(generator.next());
  }
  // Equal neighbours so that ties of every sign and class appear.
  values.push_back(values[100]);
  int failures = 0;
  // The first 80 values are all paired with each other; beyond them the strides of 7 and 11 thin
  // out the random part.
  for (std::size_t i = 0; i < values.size(); i += (i < 80 ? 1 : 7)) {
    for (std::size_t j = 0; j < values.size(); j += (j < 80 ? 1 : 11)) {
      const double a = fromBits(values[i]);
      const double b = fromBits(values[j]);
      // Only the relation to zero matters, not the exact return value. With a NaN operand, __ltdf2
      // and __ledf2 must come out on the positive side and __gtdf2 and __gedf2 on the negative
      // side, zero being allowed for __ltdf2 and __gtdf2, so that each ordered relation reads as
      // false.
      const bool ok = ((ambervale_runtime___eqdf2(a, b) == 0) == (a == b)) &&
                      ((ambervale_runtime___nedf2(a, b) != 0) == (a != b)) &&
                      ((ambervale_runtime___ltdf2(a, b) < 0) == (a < b)) &&
                      ((ambervale_runtime___ledf2(a, b) <= 0) == (a <= b)) &&
                      ((ambervale_runtime___gtdf2(a, b) > 0) == (a > b)) &&
                      ((ambervale_runtime___gedf2(a, b) >= 0) == (a >= b)) &&
                      ((ambervale_runtime___unorddf2(a, b) != 0) == (std::isnan(a) || std::isnan(b)));
      if (!ok && ++failures <= 5) {
        ADD_FAILURE() << std::hexfloat << a << " vs " << b;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(SoftDouble, IntegersToDoubles) {
  std::mt19937_64 random(42);
  // Above 2^53 doubles are 2 apart, so 2^53 + 1 ties down to 2^53 and 2^53 + 3 ties up to 2^53 +
  // 4. At 2^62 the spacing is 2^10, which makes the added 2^9 a tie as well.
  const std::int64_t edges[] = {0, 1, -1, 2, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0xFFFFFFFF,
                                (std::int64_t{1} << 53) + 1, (std::int64_t{1} << 53) + 3,
                                std::numeric_limits<std::int64_t>::max(),
                                std::numeric_limits<std::int64_t>::min(),
                                (std::int64_t{1} << 62) + (std::int64_t{1} << 9)};
  std::vector<std::int64_t> values(std::begin(edges), std::end(edges));
  for (int i = 0; i < 100000; ++i) {
    // A width of 1 to 64 keeps the shift below within 0 to 63 and spreads the values over all
    // magnitudes; uniform 64-bit numbers would nearly all be huge.
    const int width = static_cast<int>(random() % 64) + 1;
    values.push_back(static_cast<std::int64_t>(random() >> (64 - width)) * (i % 2 ? -1 : 1));
  }
  for (std::int64_t value : values) {
    // One value feeds four conversions: -1 is tested as -1, as 4294967295, as a 64-bit -1 and as
    // 2^64 - 1, which rounds to 2^64.
    const auto narrow = static_cast<std::int32_t>(value);
    const auto unsignedNarrow = static_cast<std::uint32_t>(value);
    const auto unsignedWide = static_cast<std::uint64_t>(value);
    ASSERT_EQ(bits(ambervale_runtime___floatsidf(narrow)), bits(static_cast<double>(narrow)));
    ASSERT_EQ(bits(ambervale_runtime___floatunsidf(unsignedNarrow)),
              bits(static_cast<double>(unsignedNarrow)));
    ASSERT_EQ(bits(ambervale_runtime___floatdidf(value)), bits(static_cast<double>(value)))
        << value;
    ASSERT_EQ(bits(ambervale_runtime___floatundidf(unsignedWide)),
              bits(static_cast<double>(unsignedWide)))
        << unsignedWide;
  }
}

TEST(SoftDouble, DoublesToIntegersTruncateAndSaturate) {
  double_cases::Generator generator(7);
  std::vector<std::uint64_t> values = double_cases::edgeValues();
  for (int i = 0; i < 100000; ++i) {
    // Exponents up to 2^70, where every conversion is in range or saturates.
    const std::uint64_t raw = generator.raw();
    // The mask keeps the sign and the 52 fraction bits. The new exponent field runs from 900 to
    // 1069, which with the bias of 1023 means magnitudes from 2^-123 to just below 2^47.
    values.push_back((raw & 0x800FFFFFFFFFFFFFull) | ((900 + raw % 170) << 52));
  }
  for (std::uint64_t pattern : values) {
    const double value = fromBits(pattern);
    // Range checks must look at the truncated value: 2147483647.5 still fits an int32, and -0.5
    // becomes -0.0, which is not below an unsigned type's lower bound of 0.
    const double truncated = std::trunc(value);
    auto expect = [&](double low, double high, auto soft, auto saturatedLow, auto saturatedHigh) {
      using Result = decltype(soft);
      Result want;
      // NaN has to be caught first: it fails both range comparisons and would reach the cast,
      // which is undefined for it.
      if (std::isnan(value)) {
        want = 0;
      } else if (truncated < low) {
        want = saturatedLow;
      } else if (truncated > high) {
        want = saturatedHigh;
      } else {
        want = static_cast<Result>(truncated);
      }
      EXPECT_EQ(soft, want) << std::hexfloat << value;
    };
    expect(-2147483648.0, 2147483647.0, ambervale_runtime___fixdfsi(value),
           std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    expect(0.0, 4294967295.0, ambervale_runtime___fixunsdfsi(value), 0u,
           std::numeric_limits<std::uint32_t>::max());
    // The largest int64 has no exact double, so the bound is the largest double below 2^63, which
    // is 2^63 - 1024. Any whole double above it is at least 2^63 and must saturate. The unsigned
    // bound below works the same way with 2^64 - 2048.
    expect(-0x1p63, 0x1.fffffffffffffp62, ambervale_runtime___fixdfdi(value),
           std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    expect(0.0, 0x1.fffffffffffffp63, ambervale_runtime___fixunsdfdi(value), std::uint64_t{0},
           std::numeric_limits<std::uint64_t>::max());
    // Stops at the first value that fails, since EXPECT_EQ alone would carry on through 100000
    // more.
    if (HasFailure()) {
      return;
    }
  }
}

TEST(SoftDouble, FloatAndDouble) {
  std::mt19937 random(99);
  int failures = 0;
  for (int i = 0; i < 200000; ++i) {
    // Every float class: uniform bit patterns cover NaN, infinity, subnormal.
    const std::uint32_t pattern = static_cast<std::uint32_t>(random());
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    const std::uint64_t wide = bits(ambervale_runtime___extendsfdf2(value));
    if (!same(wide, bits(static_cast<double>(value))) && ++failures <= 5) {
      ADD_FAILURE() << "extend " << std::hex << pattern;
    }
  }
  double_cases::Generator generator(11);
  std::vector<std::uint64_t> values = double_cases::edgeValues();
  for (int i = 0; i < 200000; ++i) {
    // Exponents around the float range, its subnormals and overflow.
    const std::uint64_t raw = generator.raw();
    // Every fourth pattern stays raw. The others get an exponent field from 860 to 1189, so
    // magnitudes from 2^-163 to just below 2^167, which passes both ends of the float range:
    // 2^-149 and 2^128.
    values.push_back(i % 4 == 0 ? raw : (raw & 0x800FFFFFFFFFFFFFull) | ((860 + raw % 330) << 52));
  }
  for (std::uint64_t pattern : values) {
    const float narrow = ambervale_runtime___truncdfsf2(fromBits(pattern));
    const float host = static_cast<float>(fromBits(pattern));
    std::uint32_t got;
    std::uint32_t want;
    std::memcpy(&got, &narrow, sizeof got);
    std::memcpy(&want, &host, sizeof want);
    // Two NaNs count as equal whatever their payloads; everything else, the sign of zero included,
    // must match exactly.
    const bool bothNaN = std::isnan(narrow) && std::isnan(host);
    if (got != want && !bothNaN && ++failures <= 5) {
      ADD_FAILURE() << "truncate " << std::hexfloat << fromBits(pattern);
    }
  }
  EXPECT_EQ(failures, 0);
  // NaNs keep their payload's top bits and become quiet.
  EXPECT_EQ(bits(ambervale_runtime___extendsfdf2(std::numeric_limits<float>::signaling_NaN())) &
                0x0008000000000000u,
            0x0008000000000000u);
}

}  // namespace
