// What the kernel's printf printed. On the console the text goes to the
// kernel's debug output, which nobody sees during play; the model keeps it so
// that a run can be checked for the one diagnostic the menu prints.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace model {

class Console;

// The start and end marks that the kernel's formatter gives its character sink
// around every run, besides the characters themselves.
inline constexpr int kPrntStartMark = 0x200;
inline constexpr int kPrntEndMark = 0x201;

// The kernel formatter's text for a call made by emulated code, whose
// arguments are 32-bit words taken in turn from nextWord (a %s word is the
// address of a string in simulated memory, a long is one word). The same
// conversions as prnt, so that emulated and host callers print alike.
std::string formatKernelWords(const char* format, const std::function<u32()>& nextWord);

class KernelLog {
 public:
  explicit KernelLog(Console& console);

  // Everything printed since boot or the last clear(), in order.
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }
  void append(std::string_view printed) { text_.append(printed); }

 private:
  std::string text_;
};

}  // namespace model
