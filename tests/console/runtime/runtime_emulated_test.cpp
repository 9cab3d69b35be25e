// The runtime as the console runs it: the cross-compiled routines on the
// emulated CPU (a MIPS 4Kc without FPU, as in the console model), against the
// host's IEEE doubles and integers. Catches what the host build cannot: the
// ABI (doubles in register pairs under EABI soft-float) and code generation.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "console/tools/byte_io.h"
#include "console/tools/elf32.h"
#include "tests/console/runtime/double_cases.h"

namespace {

using double_cases::bits;
using double_cases::fromBits;

// Runs cross-compiled arithmetic routines on an emulated MIPS CPU and compares their results with
// the host's. The fixture maps the linked image and a stack into Unicorn and records the address
// of each named, defined symbol, so that the tests can call routines by name. A call loads the
// argument registers, runs until the return address is reached and joins two result registers into
// 64 bits. Calls within one test share the engine and its memory; each test starts with a new
// engine.
constexpr std::uint64_t kImageBase = 0x08800000;
constexpr std::uint64_t kImageSize = 0x00100000;
constexpr std::uint64_t kStackBase = 0x08A00000;
constexpr std::uint64_t kStackSize = 0x00010000;
// The image region ends at 0x08900000 and the stack at 0x08A10000, so this address lies outside
// both. Execution gets here only by jumping to the return address.
constexpr std::uint32_t kReturnSentinel = 0x08F00000;  // never mapped
constexpr int kRandomPerOperation = 20000;

class EmulatedRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    const prx::elf::File image(prx::readFile(std::string(PRX_FIXTURE_DIR) + "/runtime_image.elf"));
    ASSERT_EQ(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN),
                      &uc_),
              UC_ERR_OK);
    ASSERT_EQ(uc_ctl_set_cpu_model(uc_, UC_CPU_MIPS32_4KC), UC_ERR_OK);
    ASSERT_EQ(uc_mem_map(uc_, kImageBase, kImageSize, UC_PROT_ALL), UC_ERR_OK);
    ASSERT_EQ(uc_mem_map(uc_, kStackBase, kStackSize, UC_PROT_ALL), UC_ERR_OK);
    for (const prx::elf::ProgramHeader& segment : image.programHeaders()) {
      if (segment.type != prx::elf::kProgramLoad || segment.memorySize == 0) {
        continue;
      }
      ASSERT_GE(segment.vaddr, kImageBase);
      // The check uses memorySize, which includes the zero-filled tail, although only fileSize
      // bytes are written below. The tail reads as zero because Unicorn maps zeroed memory.
      ASSERT_LE(segment.vaddr + segment.memorySize, kImageBase + kImageSize);
      ASSERT_EQ(uc_mem_write(uc_, segment.vaddr, image.bytes().data() + segment.offset,
                             segment.fileSize),
                UC_ERR_OK);
    }
    for (const prx::elf::Symbol& symbol : image.symbols()) {
      if (symbol.defined() && !symbol.name.empty()) {
        symbols_[symbol.name] = symbol.value;
      }
    }
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, when uc_open may not have
    // produced an engine.
    if (uc_ != nullptr) {
      uc_close(uc_);
    }
  }

  // Calls a routine with four argument registers; returns v0 and v1.
  std::uint64_t call(const char* name, std::uint32_t a0, std::uint32_t a1 = 0,
                     std::uint32_t a2 = 0, std::uint32_t a3 = 0) {
    const auto found = symbols_.find(name);
    if (found == symbols_.end()) {
      ADD_FAILURE() << "the image has no " << name;
      return 0;
    }
    const std::uint32_t arguments[4] = {a0, a1, a2, a3};
    for (int i = 0; i < 4; ++i) {
      // Relies on Unicorn numbering A0 to A3 consecutively.
      uc_reg_write(uc_, UC_MIPS_REG_A0 + i, &arguments[i]);
    }
    // Every call starts again at 0x08A0FFC0, so no stack use carries over; the 64 bytes above it
    // are still mapped.
    const std::uint32_t sp = kStackBase + kStackSize - 64;
    const std::uint32_t ra = kReturnSentinel;
    uc_reg_write(uc_, UC_MIPS_REG_SP, &sp);
    uc_reg_write(uc_, UC_MIPS_REG_RA, &ra);
    // There is no time limit, but at most 1000000 instructions run. An endless loop therefore ends
    // with UC_ERR_OK, and only the pc check below tells it from a proper return.
    const uc_err error = uc_emu_start(uc_, found->second, kReturnSentinel, 0, 1000000);
    std::uint32_t pc = 0;
    std::uint32_t v0 = 0;
    std::uint32_t v1 = 0;
    uc_reg_read(uc_, UC_MIPS_REG_PC, &pc);
    uc_reg_read(uc_, UC_MIPS_REG_V0, &v0);
    uc_reg_read(uc_, UC_MIPS_REG_V1, &v1);
    if (error != UC_ERR_OK || pc != kReturnSentinel) {
      ADD_FAILURE() << name << " stopped at " << prx::hex32(pc) << ": " << uc_strerror(error);
    }
    // v1 is the high word: 1.0 comes back as v0 = 0 and v1 = 0x3FF00000. After a routine with a
    // 32-bit result v1 means nothing, so its caller must keep the low half only.
    return (static_cast<std::uint64_t>(v1) << 32) | v0;
  }

  // Each operand travels low word first: a in a0 and a1, b in a2 and a3.
  double binary(const char* name, std::uint64_t a, std::uint64_t b) {
    return fromBits(call(name, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32),
                         static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)));
  }
  // Only v0 counts, read as signed: 0xFFFFFFFF becomes -1, so callers can test the sign.
  int compare(const char* name, double a, double b) {
    return static_cast<int>(static_cast<std::uint32_t>(
        call(name, static_cast<std::uint32_t>(bits(a)), static_cast<std::uint32_t>(bits(a) >> 32),
             static_cast<std::uint32_t>(bits(b)), static_cast<std::uint32_t>(bits(b) >> 32))));
  }

  uc_engine* uc_ = nullptr;
  std::map<std::string, std::uint32_t> symbols_;
};

TEST_F(EmulatedRuntime, ArithmeticMatchesTheHost) {
  struct Operation {
    const char* name;
    double (*host)(double, double);
  };
  const Operation operations[] = {
      {"__adddf3", [](double a, double b) { return a + b; }},
      {"__subdf3", [](double a, double b) { return a - b; }},
      {"__muldf3", [](double a, double b) { return a * b; }},
      {"__divdf3", [](double a, double b) { return a / b; }},
  };
  const std::vector<std::uint64_t> edges = double_cases::edgeValues();
  for (const Operation& op : operations) {
    // The third character differs between the four names (a, s, m, d), so each operation gets its
    // own repeatable sequence.
    double_cases::Generator generator(0xE3u + static_cast<unsigned>(op.name[2]));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    // Every third edge value on the left meets all of them on the right, a third of the full
    // square of emulated calls.
    for (std::size_t i = 0; i < edges.size(); i += 3) {
      for (std::uint64_t b : edges) {
        pairs.emplace_back(edges[i], b);
      }
    }
    for (int i = 0; i < kRandomPerOperation; ++i) {
      const std::uint64_t a = generator.next();
      pairs.emplace_back(a, i % 2 == 0 ? generator.near(a) : generator.next());
    }
    int failures = 0;
    for (const auto& [a, b] : pairs) {
      const std::uint64_t want = bits(op.host(fromBits(a), fromBits(b)));
      const std::uint64_t got = bits(binary(op.name, a, b));
      if (!double_cases::same(want, got) && ++failures <= 5) {
        ADD_FAILURE() << op.name << std::hexfloat << "(" << fromBits(a) << ", " << fromBits(b)
                      << ") = " << fromBits(got) << ", host " << fromBits(want);
      }
    }
    EXPECT_EQ(failures, 0) << op.name;
  }
}

TEST_F(EmulatedRuntime, ComparisonsAndConversions) {
  const std::vector<std::uint64_t> edges = double_cases::edgeValues();
  for (std::uint64_t x : edges) {
    for (std::uint64_t y : edges) {
      const double a = fromBits(x);
      const double b = fromBits(y);
      // With a NaN operand each host relation is false, so __ltdf2 must not return a negative
      // value while __gedf2 must return one.
      ASSERT_EQ(compare("__ltdf2", a, b) < 0, a < b) << a << " " << b;
      ASSERT_EQ(compare("__gedf2", a, b) >= 0, a >= b) << a << " " << b;
      ASSERT_EQ(compare("__eqdf2", a, b) == 0, a == b) << a << " " << b;
    }
    const double value = fromBits(x);
    // The host's cast is undefined for NaN and for values outside the int32 range, so those are
    // left out.
    if (std::isfinite(value) && std::fabs(value) < 2147483647.0) {
      ASSERT_EQ(static_cast<std::int32_t>(call("__fixdfsi", static_cast<std::uint32_t>(x),
                                               static_cast<std::uint32_t>(x >> 32))),
                static_cast<std::int32_t>(value));
    }
  }
  std::mt19937 random(3);
  for (int i = 0; i < 2000; ++i) {
    const auto value = static_cast<std::int32_t>(random());
    ASSERT_EQ(call("__floatsidf", static_cast<std::uint32_t>(value)),
              bits(static_cast<double>(value)));
  }
}

TEST_F(EmulatedRuntime, WideDivision) {
  std::mt19937_64 random(8);
  for (int i = 0; i < 3000; ++i) {
    const std::uint64_t a = random() >> (random() % 64);
    // Setting the lowest bit keeps the divisor from being zero.
    const std::uint64_t b = (random() >> (random() % 64)) | 1;
    const auto lo = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
    const auto hi = [](std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); };
    ASSERT_EQ(call("__udivdi3", lo(a), hi(a), lo(b), hi(b)), a / b);
    ASSERT_EQ(call("__umoddi3", lo(a), hi(a), lo(b), hi(b)), a % b);
    const auto sa = static_cast<std::int64_t>(a) >> (i % 2);
    // Always negative and never zero: b = 7 gives -(3) - 1 = -4, and b = 1 gives -1.
    const auto sb = -static_cast<std::int64_t>(b >> 1) - 1;
    ASSERT_EQ(static_cast<std::int64_t>(call("__divdi3", lo(static_cast<std::uint64_t>(sa)),
                                             hi(static_cast<std::uint64_t>(sa)),
                                             lo(static_cast<std::uint64_t>(sb)),
                                             hi(static_cast<std::uint64_t>(sb)))),
              sa / sb);
  }
}

}  // namespace
