// Host build only: functions that, like hand-written machine code on the
// console, work on the CPU's registers directly instead of taking arguments.
// The model calls such a function with the registers at its entry; it returns
// by setting pc (for an ordinary return, pc = ra).
#pragma once
#if defined(AMBERVALE_CONSOLE)
#error "host_cpu.h is for the host build; the console build uses machine code"
#endif
#include "platform/types.h"

namespace platform::host {

enum CpuRegister : int {
  kZero = 0, kAt = 1, kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7,
  kT0 = 8, kT1 = 9, kT2 = 10, kT3 = 11, kS0 = 16, kS1 = 17, kS2 = 18, kS3 = 19,
  kGp = 28, kSp = 29, kFp = 30, kRa = 31,
};

struct CpuRegisters {
  u32 gpr[32];
  u32 hi;
  u32 lo;
  u32 pc;
};

using RegisterFunction = void (*)(CpuRegisters& registers);

// Like registerHostFunction, for a function that works on the registers.
CodeAddress registerRegisterFunction(RegisterFunction function, const char* name);

template <RegisterFunction Function>
struct RegisterFunctionAddress {
  static const char* name() { return __PRETTY_FUNCTION__; }
  static inline const CodeAddress address = registerRegisterFunction(Function, name());
};

template <RegisterFunction Function>
inline CodeAddress codeAddressOfRegisterFunction() {
  return RegisterFunctionAddress<Function>::address;
}

}  // namespace platform::host
