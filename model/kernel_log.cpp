// The kernel's formatter (SysclibForKernel prnt) and printf (StdioForKernel).
//
// prnt understands what the modules' formats use, and no more:
//   conversions  %s %c %d %i %u %x %X %p %%
//   flags        '-' (left-justify) and '0' (pad numbers with zeros), any order
//   width        decimal digits
//   precision    '.' and digits; cuts a %s, is read and ignored elsewhere
//   length       one 'l' (long) before d i u x X
// %s of a null pointer prints "(null)"; %p prints "0x" and eight hex digits of
// the console address when the pointer lies in simulated memory, else of the
// host value. Anything else after a '%' ('*', "ll", 'h', %f, a lone '%' at the
// end) is printed as it stands and takes no argument.
#include "model/kernel_log.h"

#include <cstdarg>
#include <cstdint>
#include <string>

#include "model/console.h"
#include "model/memory.h"
#include "platform/sysclib.h"

namespace model {

KernelLog::KernelLog(Console& /*console*/) {}

namespace {

struct Sink {
  KernelCharSink sink;
  void* context;
  int count = 0;

  void put(char character) {
    sink(context, static_cast<unsigned char>(character));
    ++count;
  }
  void put(std::string_view text) {
    for (char c : text) put(c);
  }
  void pad(int times, char filler) {
    for (int i = 0; i < times; ++i) put(filler);
  }
};

struct FieldSpec {
  bool leftJustify = false;
  bool zeroPad = false;
  int width = 0;
  int precision = -1;  // none
};

void putField(Sink& out, const FieldSpec& spec, std::string_view text) {
  const int padding = spec.width - static_cast<int>(text.size());
  if (!spec.leftJustify) out.pad(padding, ' ');
  out.put(text);
  if (spec.leftJustify) out.pad(padding, ' ');
}

// Zeros go between the sign and the digits; '-' wins over '0'.
void putNumber(Sink& out, const FieldSpec& spec, bool negative, std::string_view digits,
               std::string_view prefix = {}) {
  const int length = static_cast<int>(digits.size() + prefix.size()) + (negative ? 1 : 0);
  const int padding = spec.width - length;
  if (!spec.leftJustify && !spec.zeroPad) out.pad(padding, ' ');
  if (negative) out.put('-');
  out.put(prefix);
  if (!spec.leftJustify && spec.zeroPad) out.pad(padding, '0');
  out.put(digits);
  if (spec.leftJustify) out.pad(padding, ' ');
}

std::string digitsOf(std::uint64_t value, unsigned base, bool upper, int minimumDigits = 1) {
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string reversed;
  do {
    reversed.push_back(symbols[value % base]);
    value /= base;
  } while (value != 0);
  while (static_cast<int>(reversed.size()) < minimumDigits) reversed.push_back('0');
  return {reversed.rbegin(), reversed.rend()};
}

std::uint64_t pointerValue(const void* pointer) {
  if (pointer != nullptr && Console::exists() && Console::current().memory().contains(pointer)) {
    return Console::current().memory().addressOf(pointer);
  }
  return reinterpret_cast<std::uintptr_t>(pointer);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace
}  // namespace model

extern "C" int prnt(KernelCharSink sink, void* context, const char* format,
                    __builtin_va_list arguments) {
  using namespace model;
  Sink out{sink, context};
  sink(context, kPrntStartMark);
  va_list args;
  va_copy(args, arguments);
  const char* p = format;
  while (*p != 0) {
    if (*p != '%') {
      out.put(*p++);
      continue;
    }
    const char* directive = p++;
    FieldSpec spec;
    for (;; ++p) {
      if (*p == '-') {
        spec.leftJustify = true;
      } else if (*p == '0') {
        spec.zeroPad = true;
      } else {
        break;
      }
    }
    for (; isDigit(*p); ++p) spec.width = spec.width * 10 + (*p - '0');
    if (*p == '.') {
      ++p;
      spec.precision = 0;
      for (; isDigit(*p); ++p) spec.precision = spec.precision * 10 + (*p - '0');
    }
    bool isLong = false;
    if (*p == 'l') {
      isLong = true;
      ++p;
    }
    const char conversion = *p;
    switch (conversion) {
      case '%':
        out.put('%');
        break;
      case 'c': {
        const char character = static_cast<char>(va_arg(args, int));
        putField(out, spec, std::string_view(&character, 1));
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        std::string_view view = text == nullptr ? std::string_view("(null)") : std::string_view(text);
        if (spec.precision >= 0 && view.size() > static_cast<std::size_t>(spec.precision)) {
          view = view.substr(0, static_cast<std::size_t>(spec.precision));
        }
        putField(out, spec, view);
        break;
      }
      case 'd':
      case 'i': {
        const long long value = isLong ? va_arg(args, long) : va_arg(args, int);
        const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                  : static_cast<std::uint64_t>(value);
        putNumber(out, spec, value < 0, digitsOf(magnitude, 10, false));
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const std::uint64_t value = isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned);
        putNumber(out, spec, false,
                  digitsOf(value, conversion == 'u' ? 10 : 16, conversion == 'X'));
        break;
      }
      case 'p':
        putNumber(out, spec, false, digitsOf(pointerValue(va_arg(args, const void*)), 16, false, 8),
                  "0x");
        break;
      default:
        // Not understood: the directive as written, taking no argument.
        out.put(std::string_view(directive, static_cast<std::size_t>(p - directive)));
        if (conversion == 0) continue;
        out.put(conversion);
        break;
    }
    ++p;
  }
  va_end(args);
  sink(context, kPrntEndMark);
  return out.count;
}

extern "C" int kernelPrintf(const char* format, ...) {
  std::string printed;
  const auto collect = [](void* context, int character) {
    if (character == model::kPrntStartMark || character == model::kPrntEndMark) return;
    static_cast<std::string*>(context)->push_back(static_cast<char>(character));
  };
  va_list arguments;
  va_start(arguments, format);
  const int count = prnt(collect, &printed, format, arguments);
  va_end(arguments);
  model::Console::current().log().append(printed);
  return count;
}
