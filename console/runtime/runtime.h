// The compiler-support routines of console modules. gcc -msoft-float calls
// the double-precision ones for every double operation; 64-bit division and
// the bit-counting builtins call the others. None may use floating point or
// call back into this set except as noted, or they would recurse.
//
// NaN results: an operation with a NaN operand returns the first NaN operand
// (a before b) made quiet, sign and payload kept; an invalid operation (inf -
// inf, 0 * inf, 0 / 0, inf / inf) returns the quiet NaN 0x7FF8000000000000.
// Conversions to integers truncate toward zero and saturate; NaN becomes 0.
// Integer division by zero gives an unspecified quotient and the dividend as
// remainder; it never traps. (Names are the compiler's, hence reserved ones.)
//
// memcpy and memset, which the compiler also calls on its own (clearing or
// copying large records), are not here: they are the kernel's
// SysclibForKernel functions, imported like any other (platform/imports.def),
// so those calls land on the kernel's stubs.
#pragma once
#include "console/runtime/runtime_entry.h"
#include "platform/types.h"

extern "C" {

double RUNTIME_ENTRY(__adddf3)(double a, double b);
double RUNTIME_ENTRY(__subdf3)(double a, double b);
double RUNTIME_ENTRY(__muldf3)(double a, double b);
double RUNTIME_ENTRY(__divdf3)(double a, double b);
double RUNTIME_ENTRY(__negdf2)(double a);

// Comparisons as gcc uses them: eq/ne give 0 when equal; lt/le give < 0 / <= 0
// when the relation holds; gt/ge give > 0 / >= 0 when it holds. Unordered
// operands make every relation false (eq/ne then give non-zero).
int RUNTIME_ENTRY(__eqdf2)(double a, double b);
int RUNTIME_ENTRY(__nedf2)(double a, double b);
int RUNTIME_ENTRY(__ltdf2)(double a, double b);
int RUNTIME_ENTRY(__ledf2)(double a, double b);
int RUNTIME_ENTRY(__gtdf2)(double a, double b);
int RUNTIME_ENTRY(__gedf2)(double a, double b);
int RUNTIME_ENTRY(__unorddf2)(double a, double b);

double RUNTIME_ENTRY(__floatsidf)(s32 value);
double RUNTIME_ENTRY(__floatunsidf)(u32 value);
double RUNTIME_ENTRY(__floatdidf)(s64 value);
double RUNTIME_ENTRY(__floatundidf)(u64 value);
s32 RUNTIME_ENTRY(__fixdfsi)(double value);
u32 RUNTIME_ENTRY(__fixunsdfsi)(double value);
s64 RUNTIME_ENTRY(__fixdfdi)(double value);
u64 RUNTIME_ENTRY(__fixunsdfdi)(double value);
double RUNTIME_ENTRY(__extendsfdf2)(float value);
float RUNTIME_ENTRY(__truncdfsf2)(double value);

u64 RUNTIME_ENTRY(__udivdi3)(u64 a, u64 b);
u64 RUNTIME_ENTRY(__umoddi3)(u64 a, u64 b);
s64 RUNTIME_ENTRY(__divdi3)(s64 a, s64 b);
s64 RUNTIME_ENTRY(__moddi3)(s64 a, s64 b);

int RUNTIME_ENTRY(__clzsi2)(u32 value);
int RUNTIME_ENTRY(__ctzsi2)(u32 value);
int RUNTIME_ENTRY(__popcountsi2)(u32 value);
u32 RUNTIME_ENTRY(__bswapsi2)(u32 value);
u64 RUNTIME_ENTRY(__bswapdi2)(u64 value);

}  // extern "C"
