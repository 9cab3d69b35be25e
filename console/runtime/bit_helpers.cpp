// Bit builtins: MIPS II has no clz, ctz, popcount or byte swap instruction.
#include "console/runtime/bit_count.h"
#include "console/runtime/runtime.h"

extern "C" {

int RUNTIME_ENTRY(__clzsi2)(u32 value) { return runtime::leadingZeros32(value); }

int RUNTIME_ENTRY(__ctzsi2)(u32 value) {
  if (value == 0) {
    return 32;
  }
  // The lowest set bit alone, then its position.
  return 31 - runtime::leadingZeros32(value & (0u - value));
}

int RUNTIME_ENTRY(__popcountsi2)(u32 value) {
  value = value - ((value >> 1) & 0x55555555u);
  value = (value & 0x33333333u) + ((value >> 2) & 0x33333333u);
  value = (value + (value >> 4)) & 0x0F0F0F0Fu;
  return static_cast<int>((value * 0x01010101u) >> 24);
}

u32 RUNTIME_ENTRY(__bswapsi2)(u32 value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

u64 RUNTIME_ENTRY(__bswapdi2)(u64 value) {
  const u32 low = RUNTIME_ENTRY(__bswapsi2)(static_cast<u32>(value));
  const u32 high = RUNTIME_ENTRY(__bswapsi2)(static_cast<u32>(value >> 32));
  return (static_cast<u64>(low) << 32) | high;
}

}  // extern "C"
