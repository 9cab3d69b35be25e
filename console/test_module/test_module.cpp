// The packing path's test module. Its code is chosen for the relocations and
// calls it makes, each of which the packer must carry over: a HI16 shared by
// several LO16s (fields of one global), a jump table in .rodata (R_MIPS_32),
// function pointers in .data, jal between functions (R_MIPS_26), a six-argument
// kernel call (arguments five and six in t0 and t1), doubles and 64-bit
// division through console/runtime, and struct copies through the kernel's
// memcpy and memset (the kernel's).
#include "console/test_module/test_module.h"

#include "platform/kernel.h"
#include "platform/module_state.h"
#include "platform/sysclib.h"

namespace prx_test {

using Step = s32 (*)(s32);

struct Tuning {
  s32 offset;
  s32 factor;
  s32 divisor;
  s32 bias;
};

namespace {

inline constexpr const char* kModuleName = "PrxTestModule";
inline constexpr s32 kThreadPriority = 0x20;
inline constexpr s32 kThreadStack = 0x800;
inline constexpr u32 kThreadToken = 0xC0DE5EED;

// Large enough that copying and clearing one are calls of memcpy and memset.
struct Record {
  s32 values[256];
  u32 checksum;
};

struct State {
  u32 starts;
  SceUID thread;
  char name[16];
  Record last;
  Record previous;
};


__attribute__((noinline)) s32 twice(s32 value) { return value * 2; }
__attribute__((noinline)) s32 square(s32 value) { return value * value; }
__attribute__((noinline)) s32 negate(s32 value) { return -value; }
__attribute__((noinline)) s32 increment(s32 value) { return value + 1; }

}  // namespace

// Writable and visible on purpose, so that the compiler cannot fold them: a
// pointer table in .data, relocated word by word, and a record read field by
// field (one lui, a load per field).
Step gSteps[4] = {twice, square, negate, increment};
Tuning gTuning = {7, 1000003, 13, -5};

namespace {

__attribute__((noinline)) s32 dispatch(s32 selector, s32 value) {
  switch (selector) {
    case 0: return twice(value) + gTuning.offset;
    case 1: return square(value) - gTuning.bias;
    case 2: return negate(value) * gTuning.divisor;
    case 3: return increment(value) ^ gTuning.factor;
    case 4: return twice(square(value));
    case 5: return negate(increment(value));
    case 6: return square(negate(value)) + 3;
    case 7: return increment(twice(value)) - 9;
    default: return -1;
  }
}

__attribute__((noinline)) s32 scaled(s32 numerator, s32 denominator) {
  const double ratio = static_cast<double>(numerator) / static_cast<double>(denominator);
  const double value = ratio * 1.5 + 0.25;
  return value < 0.0 ? -1 : static_cast<s32>(value * 1000.0);
}

__attribute__((noinline)) u32 wideRemainder(u32 seed) {
  const u64 big = static_cast<u64>(seed) * static_cast<u64>(gTuning.factor) * 4099u;
  const s64 signedBig = -static_cast<s64>(big);
  return static_cast<u32>(big / static_cast<u64>(gTuning.divisor)) ^
         static_cast<u32>(big % 100003u) ^ static_cast<u32>(signedBig / 77) ^
         static_cast<u32>(signedBig % 91);
}

// Runs on a kernel thread of its own, with a copy of the start argument.
s32 threadEntry(SceSize size, void* argument) {
  const u32 value = size == sizeof(u32) ? *static_cast<const u32*>(argument) : 0;
  kernelPrintf("PrxTestThread %u bytes value %x\n", size, value);
  return sceKernelExitDeleteThread(0);
}

}  // namespace

// The kernel's calling convention, checked from outside: arguments five and
// six arrive in t0 and t1, a 64-bit one in an even register pair.
s32 mixSix(s32 a, s32 b, s32 c, s32 d, s32 e, s32 f) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f;
}
s32 addWide(s32 a, s64 b) { return a + static_cast<s32>(b >> 16); }

}  // namespace prx_test

using namespace prx_test;

extern "C" {

s32 prxTestAdd(s32 a, s32 b) { return a + b + gTuning.offset; }

s32 prxTestScale(s32 numerator, s32 denominator) { return scaled(numerator, denominator); }

int module_start(SceSize, void*) {
  State& state = platform::moduleState<State>(kModuleName);
  ++state.starts;
  state.previous = state.last;
  memcpy(state.name, kModuleName, strlen(kModuleName) + 1);
  Record record{};
  for (s32 i = 0; i < 4; ++i) {
    record.values[i] = gSteps[i](i + 5);
  }
  for (s32 i = 0; i < 8; ++i) {
    record.values[4 + (i % 8)] ^= dispatch(i, i + 2);
  }
  record.values[11] = scaled(22, 7);
  record.checksum = wideRemainder(static_cast<u32>(sceKernelGetModel()) + 12345u);
  state.last = record;
  state.thread = sceKernelCreateThread("PrxTestThread", threadEntry, kThreadPriority,
                                       kThreadStack, 0, nullptr);
  kernelPrintf("%s start %u model %d thread %d scaled %d sum %u\n", kModuleName, state.starts,
               sceKernelGetModel(), state.thread > 0 ? 1 : 0, record.values[11],
               record.checksum);
  if (state.thread > 0) {
    u32 token = kThreadToken;
    sceKernelStartThread(state.thread, sizeof token, &token);
  }
  return 0;
}

}  // extern "C"
