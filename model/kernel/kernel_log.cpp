// The kernel's formatter (SysclibForKernel prnt) and printf (StdioForKernel).
//
// The formatter understands what the modules' formats use, and no more:
//   conversions  %s %c %d %i %u %x %X %p %%
//   flags        '-' (left-justify) and '0' (pad numbers with zeros), any order
//   width        decimal digits
//   precision    '.' and digits; cuts a %s, is read and ignored elsewhere
//   length       one 'l' (long) before d i u x X
// %s of a null pointer prints "(null)"; %p prints "0x" and eight hex digits of
// the console address when the pointer lies in simulated memory, else of the
// host value. Anything else after a '%' ('*', "ll", 'h', %f, a lone '%' at the
// end) is printed as it stands and takes no argument.
#include "model/kernel/kernel_log.h"

#include <cstdarg>
#include <cstdint>
#include <string>

#include "model/console.h"
#include "model/memory/memory.h"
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Arguments of a host call: a va_list of host types.
struct HostArguments {
  va_list list;

  long long nextSigned(bool isLong) { return isLong ? va_arg(list, long) : va_arg(list, int); }
  std::uint64_t nextUnsigned(bool isLong) {
    return isLong ? va_arg(list, unsigned long) : va_arg(list, unsigned);
  }
  char nextChar() { return static_cast<char>(va_arg(list, int)); }
  std::string nextString() {
    const char* text = va_arg(list, const char*);
    return text == nullptr ? "(null)" : text;
  }
  std::uint64_t nextPointer() {
    const void* pointer = va_arg(list, const void*);
    if (pointer != nullptr && Console::exists() && Console::current().memory().contains(pointer)) {
      return Console::current().memory().addressOf(pointer);
    }
    return reinterpret_cast<std::uintptr_t>(pointer);
  }
};

// Arguments of an emulated call: 32-bit words (a long is one word there too),
// strings in simulated memory.
struct WordArguments {
  const std::function<u32()>& nextWord;

  long long nextSigned(bool) { return static_cast<s32>(nextWord()); }
  std::uint64_t nextUnsigned(bool) { return nextWord(); }
  char nextChar() { return static_cast<char>(nextWord()); }
  std::string nextString() {
    const u32 address = nextWord();
    return address == 0 ? "(null)" : Console::current().memory().readString(address);
  }
  std::uint64_t nextPointer() { return nextWord(); }
};

template <typename Arguments>
int formatInto(Sink& out, const char* format, Arguments& args) {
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
        const char character = args.nextChar();
        putField(out, spec, std::string_view(&character, 1));
        break;
      }
      case 's': {
        std::string text = args.nextString();
        if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision)) {
          text.resize(static_cast<std::size_t>(spec.precision));
        }
        putField(out, spec, text);
        break;
      }
      case 'd':
      case 'i': {
        const long long value = args.nextSigned(isLong);
        const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                  : static_cast<std::uint64_t>(value);
        putNumber(out, spec, value < 0, digitsOf(magnitude, 10, false));
        break;
      }
      case 'u':
      case 'x':
      case 'X':
        putNumber(out, spec, false,
                  digitsOf(args.nextUnsigned(isLong), conversion == 'u' ? 10 : 16, conversion == 'X'));
        break;
      case 'p':
        putNumber(out, spec, false, digitsOf(args.nextPointer(), 16, false, 8), "0x");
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
  return out.count;
}

void appendCharacter(void* context, int character) {
  if (character == kPrntStartMark || character == kPrntEndMark) return;
  static_cast<std::string*>(context)->push_back(static_cast<char>(character));
}

}  // namespace

std::string formatKernelWords(const char* format, const std::function<u32()>& nextWord) {
  std::string text;
  Sink out{&appendCharacter, &text};
  WordArguments args{nextWord};
  formatInto(out, format, args);
  return text;
}

}  // namespace model

extern "C" int prnt(KernelCharSink sink, void* context, const char* format,
                    __builtin_va_list arguments) {
  model::Sink out{sink, context};
  sink(context, model::kPrntStartMark);
  model::HostArguments args;
  va_copy(args.list, arguments);
  const int count = model::formatInto(out, format, args);
  va_end(args.list);
  sink(context, model::kPrntEndMark);
  return count;
}

extern "C" int kernelPrintf(const char* format, ...) {
  std::string printed;
  va_list arguments;
  va_start(arguments, format);
  const int count = prnt(&model::appendCharacter, &printed, format, arguments);
  va_end(arguments);
  model::Console::current().log().append(printed);
  return count;
}
