// Double comparisons in gcc's protocol (see runtime.h). +0 and -0 are equal;
// NaN is unordered with everything, itself included.
#include "console/runtime/runtime.h"
#include "console/runtime/soft_double.h"

namespace {

using namespace runtime::binary64;

enum Order { kLess = -1, kEqual = 0, kGreater = 1, kUnordered = 2 };

Order compare(u64 a, u64 b) {
  if (isNaN(a) || isNaN(b)) {
    return kUnordered;
  }
  if (magnitudeOf(a) == 0 && magnitudeOf(b) == 0) {
    return kEqual;
  }
  if (a == b) {
    return kEqual;
  }
  const bool aNegative = (a & kSignBit) != 0;
  const bool bNegative = (b & kSignBit) != 0;
  if (aNegative != bNegative) {
    return aNegative ? kLess : kGreater;
  }
  // Same sign: magnitudes order like the bit patterns, reversed when negative.
  const bool smaller = magnitudeOf(a) < magnitudeOf(b);
  return smaller != aNegative ? kLess : kGreater;
}

// eq, ne, lt, le: unordered reads as "greater", so every relation fails.
int lowResult(double a, double b) {
  const Order order = compare(bitsOf(a), bitsOf(b));
  return order == kUnordered ? 1 : static_cast<int>(order);
}

// gt, ge: unordered reads as "less".
int highResult(double a, double b) {
  const Order order = compare(bitsOf(a), bitsOf(b));
  return order == kUnordered ? -1 : static_cast<int>(order);
}

}  // namespace

extern "C" {

int RUNTIME_ENTRY(__eqdf2)(double a, double b) { return lowResult(a, b); }
int RUNTIME_ENTRY(__nedf2)(double a, double b) { return lowResult(a, b); }
int RUNTIME_ENTRY(__ltdf2)(double a, double b) { return lowResult(a, b); }
int RUNTIME_ENTRY(__ledf2)(double a, double b) { return lowResult(a, b); }
int RUNTIME_ENTRY(__gtdf2)(double a, double b) { return highResult(a, b); }
int RUNTIME_ENTRY(__gedf2)(double a, double b) { return highResult(a, b); }

int RUNTIME_ENTRY(__unorddf2)(double a, double b) {
  return compare(bitsOf(a), bitsOf(b)) == kUnordered ? 1 : 0;
}

}  // extern "C"
