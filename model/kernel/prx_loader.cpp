/*
 * Places a PRX image in emulated memory, relocates it, reads its export and import tables and
 * rewrites each import stub. A stub ends as a jump to a serving function, an error answer, or a
 * jump that fails the run. placePrx does these steps in a fixed order, since the table pointers
 * only become console addresses through relocation; loadPrx then creates the module from the
 * description. The other functions are mostly what stubs jump to: some take plain C arguments,
 * while others work on the register set and return by setting pc. The link report and the image
 * list start empty for each console generation.
 */
#include "model/kernel/prx_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "model/console.h"
#include "model/cpu/cpu.h"
#include "model/fail.h"
#include "model/firmware/native_nids.h"
#include "model/kernel/kernel_libraries.h"
#include "model/kernel/kernel_log.h"
#include "model/memory/memory.h"
#include "model/kernel/partitions.h"
#include "model/kernel/scheduler.h"
#include "model/tenants/tenants.h"
#include "platform/address.h"
#include "platform/host_cpu.h"
#include "platform/kernel.h"
#include "platform/mips.h"
#include "platform/module_state.h"
#include "platform/records.h"

namespace model {
namespace {

// What the loader reads (the console's values; see console/tools/prx_format.h
// for the packer's side, written apart so that the one checks the other).
constexpr u16 kTypePrx = 0xFFA0;
constexpr u16 kMachineMips = 8;
constexpr u32 kProgramLoad = 1;
constexpr u32 kSectionRelocations = 0x700000A0;
// Drops the top three bits of the first program header's physical address field, leaving the file
// offset of the module info: 0x80000100 becomes 0x100.
constexpr u32 kLoaderOffsetMask = 0x1FFFFFFF;
// The last field read from the module info is the word at 0x30, which ends at byte 52.
constexpr u32 kModuleInfoSize = 52;
// Marks the export entry whose NIDs name the module's own entry points and variables instead of a
// library's functions.
constexpr u16 kSyslibAttribute = 0x8000;
// The module info's attribute bit of a kernel module.
constexpr u16 kKernelModuleAttribute = 0x1000;
constexpr u32 kNidModuleStart = 0xD632ACDB;
constexpr u32 kNidModuleRebootBefore = 0x2F064FA6;
// The syslib variable that gives module_start's thread: attribute word,
// priority, stack size, attributes.
constexpr u32 kNidStartThreadParameter = 0x0F7C276C;
// A word index, so the stack size is read 8 bytes into the variable.
constexpr u32 kStartThreadStackSizeWord = 2;
// ori k1, zero, index: the delay slot of a stub that nothing serves, naming it.
constexpr u32 kOriK1Zero = 0x341B0000;

// The MIPS ELF relocation types that Relocator handles. A number not listed, such as 3, ends in
// its refusing default case.
enum Relocation : u32 { kNone = 0, kHalf16 = 1, kWord32 = 2, kJump26 = 4, kHigh16 = 5, kLow16 = 6 };

std::string hex(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Little-endian reads from the file with a bounds check. It keeps a reference, so the byte vector
// must outlive the reader. word and half check their own range; at does not, so its callers call
// need for the range first.
class FileReader {
 public:
  explicit FileReader(const std::vector<u8>& bytes) : bytes_(bytes) {}
  u32 word(u64 offset) const {
    need(offset, 4);
    // Built byte by byte, so neither the host's byte order nor the alignment of the offset
    // matters.
    return static_cast<u32>(bytes_[offset]) | (static_cast<u32>(bytes_[offset + 1]) << 8) |
           (static_cast<u32>(bytes_[offset + 2]) << 16) | (static_cast<u32>(bytes_[offset + 3]) << 24);
  }
  u16 half(u64 offset) const {
    need(offset, 2);
    return static_cast<u16>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  void need(u64 offset, u64 size) const {
    // Compared by subtraction because offset + size could wrap; the first test keeps the
    // subtraction from going below zero. In a 100-byte file, offset 98 with size 4 fails, since 4
    // is more than the 2 bytes left.
    if (offset > bytes_.size() || size > bytes_.size() - offset) {
      fail("PRX file cut short at offset " + hex(static_cast<u32>(offset)));
    }
  }
  const u8* at(u64 offset) const { return bytes_.data() + offset; }

 private:
  const std::vector<u8>& bytes_;
};

// ---- SysclibForKernel and StdioForKernel for emulated code ----------------

void* sysclibMemcpy(void* destination, const void* source, u32 count) {
  // A call with a count of zero is still counted as a call, adding no bytes.
  ++hostCopies().calls;
  hostCopies().bytes += count;
  // memmove gives the right result for overlapping ranges too. A zero count skips it, since the C
  // library does not allow null pointers even then.
  if (count != 0) std::memmove(destination, source, count);
  return destination;
}
void* sysclibMemset(void* destination, s32 value, u32 count) {
  ++hostCopies().calls;
  hostCopies().bytes += count;
  if (count != 0) std::memset(destination, value, count);
  return destination;
}
u32 sysclibStrlen(const char* text) { return static_cast<u32>(std::strlen(text)); }
s32 sysclibStrcmp(const char* a, const char* b) { return std::strcmp(a, b); }
char* sysclibStrcpy(char* destination, const char* source) { return std::strcpy(destination, source); }
char* sysclibStrncpy(char* destination, const char* source, s32 count) {
  return std::strncpy(destination, source, static_cast<usize>(count));
}
char* sysclibStrchr(char* text, s32 character) { return std::strchr(text, character); }
char* sysclibStrrchr(char* text, s32 character) { return std::strrchr(text, character); }

// The i-th variadic word of a call: a0-a3 and t0-t3 in turn, then the stack.
u32 argumentWord(const platform::host::CpuRegisters& registers, int index) {
  static constexpr int kArgumentRegisters[] = {4, 5, 6, 7, 8, 9, 10, 11};
  if (index < 8) return registers.gpr[kArgumentRegisters[index]];
  // Register 29 is the stack pointer: word 8 is read at sp, word 9 at sp + 4.
  return Console::current().memory().read32(registers.gpr[29] + 4 * static_cast<u32>(index - 8));
}

// The kernel's printf from the registers, with what the model's formatter
// understands (model/kernel_log.cpp): %s %c %d %i %u %x %X %p %%, the flags
// '-' and '0', a width, a precision (cuts %s), one 'l'.
struct Field {
  bool left = false;
  bool zeros = false;
  usize width = 0;
  // -1 means that no precision was given. Zero is a real precision and cuts a %s to nothing.
  int precision = -1;
};

std::string digits(u32 value, u32 radix, bool upper) {
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string reversed;
  // Digits come out lowest first and are reversed at the end. The test stands after the body so
  // that zero still yields one digit.
  do {
    reversed.push_back(symbols[value % radix]);
    value /= radix;
  } while (value != 0);
  return {reversed.rbegin(), reversed.rend()};
}

std::string padded(const Field& field, const std::string& sign, const std::string& body,
                   bool number) {
  const usize length = sign.size() + body.size();
  // A width only ever adds characters; text longer than the width is kept whole.
  const std::string fill = field.width > length ? std::string(field.width - length, ' ') : "";
  // Left alignment is tested first, so '-' overrides '0' when both flags are given.
  if (field.left) return sign + body + fill;
  // Zeros go between sign and digits, whereas spaces go before the sign: -5 under %04d gives -005,
  // under %4d two spaces and -5.
  if (number && field.zeros) return sign + std::string(fill.size(), '0') + body;
  return fill + sign + body;
}

// The text a formatter call produces: its format string is argument word
// `formatWord`, the values follow it.
std::string formatFromRegisters(const platform::host::CpuRegisters& registers, int formatWord) {
  Memory& memory = Console::current().memory();
  const std::string format = memory.readString(argumentWord(registers, formatWord));
  std::string out;
  int next = formatWord + 1;
  for (usize i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out.push_back(format[i]);
      continue;
    }
    // start keeps the position of the percent sign so that the default case can copy the whole
    // specification. i moves on and ends at the conversion character, which the outer loop then
    // steps over.
    const usize start = i++;
    Field field;
    // Leading zeros are taken here as a flag, so the width starts at the first other digit: %08x
    // sets zeros and a width of 8.
    for (; i < format.size() && (format[i] == '-' || format[i] == '0'); ++i) {
      (format[i] == '-' ? field.left : field.zeros) = true;
    }
    for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
      field.width = field.width * 10 + static_cast<usize>(format[i] - '0');
    }
    if (i < format.size() && format[i] == '.') {
      // A point with no digits after it therefore means precision 0, not no precision.
      field.precision = 0;
      for (++i; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
        field.precision = field.precision * 10 + (format[i] - '0');
      }
    }
    // The prefix changes nothing, because a long is one 32-bit word on the console.
    if (i < format.size() && format[i] == 'l') ++i;
    // A format that ends inside a specification gives 0 here, which reaches the default case and
    // prints the unfinished piece as it stands.
    const char conversion = i < format.size() ? format[i] : 0;
    switch (conversion) {
      case '%':
        out.push_back('%');
        break;
      case 'd':
      case 'i': {
        const s32 value = static_cast<s32>(argumentWord(registers, next++));
        // Negated as an unsigned value, because the most negative number has no positive s32:
        // 0x80000000 gives 2147483648 and prints correctly after the minus sign.
        const u32 magnitude = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
        out += padded(field, value < 0 ? "-" : "", digits(magnitude, 10, false), true);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
        out += padded(field, "",
                      digits(argumentWord(registers, next++), conversion == 'u' ? 10 : 16,
                             conversion == 'X'),
                      true);
        break;
      case 'p': {
        std::string hexDigits = digits(argumentWord(registers, next++), 16, false);
        // Pointers are filled to eight digits before any width applies, so 0x1234 prints as
        // 0x00001234.
        hexDigits.insert(0, hexDigits.size() < 8 ? 8 - hexDigits.size() : 0, '0');
        out += padded(field, "0x", hexDigits, true);
        break;
      }
      case 'c':
        out += padded(field, "", std::string(1, static_cast<char>(argumentWord(registers, next++))),
                      false);
        break;
      case 's': {
        const u32 address = argumentWord(registers, next++);
        // The replacement text for a null address is subject to the precision as well: %.3s prints
        // "(nu".
        std::string value = address == 0 ? "(null)" : memory.readString(address);
        if (field.precision >= 0 && value.size() > static_cast<usize>(field.precision)) {
          value.resize(static_cast<usize>(field.precision));
        }
        out += padded(field, "", value, false);
        break;
      }
      default:
        // Not understood: printed as written, taking no argument.
        out.append(format, start, i - start + (conversion != 0 ? 1 : 0));
        break;
    }
  }
  return out;
}

// A register function receives the CPU registers instead of arguments. It must put its result in
// register 2 (v0) itself and set pc to register 31 (ra), or the emulated caller would not get
// control back.
void stdioPrintf(platform::host::CpuRegisters& registers) {
  const std::string out = formatFromRegisters(registers, 0);
  Console::current().log().append(out);
  registers.gpr[2] = static_cast<u32>(out.size());
  registers.pc = registers.gpr[31];
}

// sprintf (buffer, format, ...) and snprintf (buffer, size, format, ...): the
// text goes to the buffer, cut to size - 1 characters and terminated when a
// size is given; the result is the whole text's length.
void storeFormatted(platform::host::CpuRegisters& registers, const std::string& out, u32 capacity) {
  Memory& memory = Console::current().memory();
  const u32 buffer = registers.gpr[4];
  // With a capacity of zero nothing is written, and capacity - 1 cannot wrap.
  if (capacity != 0) {
    // With 10 characters and a capacity of 8, 7 are kept, the terminator lands at buffer + 7, and
    // the result is still 10.
    const u32 kept = std::min<u32>(static_cast<u32>(out.size()), capacity - 1);
    if (kept != 0) std::memcpy(memory.bytes(buffer, kept), out.data(), kept);
    memory.bytes(buffer + kept, 1)[0] = 0;
  }
  registers.gpr[2] = static_cast<u32>(out.size());
  registers.pc = registers.gpr[31];
}
void sysclibSprintf(platform::host::CpuRegisters& registers) {
  const std::string out = formatFromRegisters(registers, 1);
  // The capacity is made from the text's own length plus the terminator, so nothing is cut. The
  // format is argument word 1, after the buffer.
  storeFormatted(registers, out, static_cast<u32>(out.size()) + 1);
}
void sysclibSnprintf(platform::host::CpuRegisters& registers) {
  // The size is in register 5 (a1), the format is argument word 2, and the values start at word 3.
  storeFormatted(registers, formatFromRegisters(registers, 2), registers.gpr[5]);
}

// prnt (sink, context, format, arguments). Under the console's soft-float
// EABI a va_list is the console address of the argument words in a row (the
// callee's spilled argument registers, then the caller's stack words), so the
// words are read in turn from there. The sink is emulated code: each character
// goes to it through a nested call, between the start and end marks the
// kernel's formatter gives it; the result counts the characters only.
s32 sysclibPrnt(CodeAddress sink, u32 context, const char* format, ConsoleAddress arguments) {
  Memory& memory = Console::current().memory();
  ConsoleAddress next = arguments;
  // The whole text is formatted before the sink is first called, so the sink's own work cannot
  // change the words being read. A null format counts as empty text: the sink still gets both
  // marks and the result is 0.
  const std::string out = format == nullptr ? std::string()
                                            : formatKernelWords(format, [&] {
                                                const u32 word = memory.read32(next);
                                                next += 4;
                                                return word;
                                              });
  platform::callCode(sink, context, kPrntStartMark);
  for (const char character : out) {
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9
    // arrives as 0xE9, not 0xFFFFFFE9.
    platform::callCode(sink, context, static_cast<u32>(static_cast<unsigned char>(character)));
  }
  platform::callCode(sink, context, kPrntEndMark);
  return static_cast<s32>(out.size());
}

// ---- Kernel calls the model's table leaves to host callers -----------------
// (model/kernel_libraries.cpp takes only calls whose every argument fits one
// register and is no host function pointer.)

// The PRX images placed on the running console, to name a thread's module.
struct PlacedImage {
  ConsoleAddress base;
  u32 size;
  std::string name;
};
// The list outlives a console, so the first use after the generation changes empties it. Otherwise
// an address could be matched to a module placed on an earlier console.
std::vector<PlacedImage>& placedImages() {
  static std::vector<PlacedImage> images;
  static u32 generation = 0;
  if (generation != platform::hostConsoleGeneration()) {
    images.clear();
    generation = platform::hostConsoleGeneration();
  }
  return images;
}
std::string moduleAt(CodeAddress address) {
  for (const PlacedImage& image : placedImages()) {
    // The end of the range is exclusive. Testing the base first keeps the subtraction from
    // wrapping, and base + size is never formed.
    if (address >= image.base && address - image.base < image.size) return image.name;
  }
  return "?";
}

// A thread whose entry is emulated code: the scheduler runs that code on the
// thread's own stack (the entry is in its record).
void threadCreate(platform::host::CpuRegisters& registers) {
  // a[0] to a[3] are the name, entry, priority and stack size from registers 4 to 7; the
  // attributes come from register 8 (t0).
  const u32* a = &registers.gpr[4];
  const char* name = a[0] == 0 ? nullptr : static_cast<const char*>(platform::toPointer<char>(a[0]));
  // The thread is attributed to the module that contains its entry, which need not be the one that
  // made the call.
  const std::string owner = "thread " + std::string(name == nullptr ? "?" : name) + " of PRX module " + moduleAt(a[1]);
  const SceUID thread = Console::current().scheduler().createEmulatedThread(
      name, a[1], static_cast<s32>(a[2]), static_cast<s32>(a[3]), registers.gpr[8], owner);
  registers.gpr[2] = static_cast<u32>(thread);
  registers.pc = registers.gpr[31];
}

// 64-bit arguments and results travel in register pairs, low word first, a
// pair starting at an even register.
u64 pair(u32 low, u32 high) { return (static_cast<u64>(high) << 32) | low; }
void ioLseek(platform::host::CpuRegisters& registers) {
  // The descriptor takes register 4, and register 5 is skipped because the offset's pair must
  // start at an even one. The offset is therefore in 6 and 7, and the last argument in 8.
  const SceOff offset = static_cast<SceOff>(pair(registers.gpr[6], registers.gpr[7]));
  const u64 result = static_cast<u64>(
      sceIoLseek(static_cast<SceUID>(registers.gpr[4]), offset, static_cast<s32>(registers.gpr[8])));
  registers.gpr[2] = static_cast<u32>(result);
  registers.gpr[3] = static_cast<u32>(result >> 32);
  registers.pc = registers.gpr[31];
}
void rtcTickAddSeconds(platform::host::CpuRegisters& registers) {
  // The two pointers fill registers 4 and 5, so the seconds follow in 6 and 7 with no gap.
  registers.gpr[2] = static_cast<u32>(sceRtcTickAddSeconds(
      platform::toPointer<u64>(registers.gpr[4]), platform::toPointer<const u64>(registers.gpr[5]),
      pair(registers.gpr[6], registers.gpr[7])));
  registers.pc = registers.gpr[31];
}

// Calls that hand back a pointer through a void**: the model's function
// writes a host pointer, two words wide; emulated code's slot is one word and
// takes the console address.
void storeAddress(u32* slot, const void* pointer) {
  if (slot != nullptr) *slot = pointer == nullptr ? 0 : platform::pointerToAddress(pointer);
}
s32 displayGetFrameBuf(u32* topAddress, s32* bufferWidth, s32* pixelFormat, s32 sync) {
  // Starts as null so that the caller's slot receives 0 if the call leaves the pointer unwritten.
  // The slot is stored whatever the result is.
  void* top = nullptr;
  const s32 result = sceDisplayGetFrameBuf(&top, bufferWidth, pixelFormat, sync);
  storeAddress(topAddress, top);
  return result;
}
s32 volatileMemTryLock(s32 unused, u32* address, s32* size) {
  void* block = nullptr;
  const s32 result = sceKernelVolatileMemTryLock(unused, &block, size);
  storeAddress(address, block);
  return result;
}

// One import served directly by this loader. The address is a function, so a code address is asked
// for only when an import matches the entry.
struct HostService {
  const char* library;
  u32 nid;
  CodeAddress (*address)();
};

// Each instance has the same plain function type, so functions with different signatures can share
// one table column.
template <auto Function>
CodeAddress serviceAddress() {
  return platform::codeAddressOf<Function>();
}

// Plain functions go through serviceAddress; those that work on the registers need
// codeAddressOfRegisterFunction. Some NIDs occur under both a kernel and a user library, so each
// library name needs its own entry.
const HostService kHostServices[] = {
    {"SysclibForKernel", 0xAB7592FF, &serviceAddress<&sysclibMemcpy>},
    {"SysclibForKernel", 0x10F3BB61, &serviceAddress<&sysclibMemset>},
    {"SysclibForKernel", 0x52DF196C, &serviceAddress<&sysclibStrlen>},
    {"SysclibForKernel", 0xC0AB8932, &serviceAddress<&sysclibStrcmp>},
    {"SysclibForKernel", 0xEC6F1CF2, &serviceAddress<&sysclibStrcpy>},
    {"SysclibForKernel", 0xB49A7697, &serviceAddress<&sysclibStrncpy>},
    {"SysclibForKernel", 0xB1DC2AE8, &serviceAddress<&sysclibStrchr>},
    {"SysclibForKernel", 0x4C0E0274, &serviceAddress<&sysclibStrrchr>},
    {"SysclibForKernel", 0x87C78FB6, &serviceAddress<&sysclibPrnt>},
    {"SysclibForKernel", 0x7661E728,
     [] { return platform::host::codeAddressOfRegisterFunction<&sysclibSprintf>(); }},
    {"SysclibForKernel", 0xC2145E80,
     [] { return platform::host::codeAddressOfRegisterFunction<&sysclibSnprintf>(); }},
    {"StdioForKernel", 0xCAB439DF,
     [] { return platform::host::codeAddressOfRegisterFunction<&stdioPrintf>(); }},
    {"ThreadManForKernel", 0x446D8DE6,
     [] { return platform::host::codeAddressOfRegisterFunction<&threadCreate>(); }},
    {"ThreadManForUser", 0x446D8DE6,
     [] { return platform::host::codeAddressOfRegisterFunction<&threadCreate>(); }},
    {"IoFileMgrForKernel", 0x27EB27B8,
     [] { return platform::host::codeAddressOfRegisterFunction<&ioLseek>(); }},
    {"sceDisplay_driver", 0xEEDA2E54, &serviceAddress<&displayGetFrameBuf>},
    {"sceDisplay", 0xEEDA2E54, &serviceAddress<&displayGetFrameBuf>},
    {"sceSuspendForKernel", 0xA14F40B2, &serviceAddress<&volatileMemTryLock>},
    {"sceRtc_driver", 0xF2A4AFE5,
     [] { return platform::host::codeAddressOfRegisterFunction<&rtcTickAddSeconds>(); }},
    {"sceSyscon_driver", firmware::kHrWakeupStatus, &serviceAddress<&sysconGetHrWakeupStatus>},
};

CodeAddress serviceFor(const std::string& library, u32 nid) {
  // This table is searched first, so an entry here takes precedence over one in the kernel library
  // table. The NID must be the classic one, as exportedUnder returns it.
  for (const HostService& service : kHostServices) {
    if (service.nid == nid && library == service.library) return service.address();
  }
  return kernelLibraryFunction(library, nid);
}

// The custom firmware's resolver first, then this version's exports: the
// classic NID of the kernel function `nid` reaches, or kNotExported.
u32 exportedUnder(const ConsoleConfig& config, const std::string& library, u32 nid, u32* resolved) {
  *resolved = firmware::resolveImport(config.customFirmware, library, nid, config.systemVersion);
  // Withheld imports are compared by the NID the module asks for, absent functions further down by
  // the classic NID it resolves to. The resolved NID is already stored, so the link report has it
  // even when the import is refused.
  for (const auto& [withheldLibrary, withheldNid] : config.unlinkedImports) {
    if (withheldLibrary == library && withheldNid == nid) return firmware::kNotExported;
  }
  const u32 classic = firmware::classicNidOfExport(library, *resolved, config.systemVersion);
  for (const auto& [absentLibrary, absentNid] : config.absentFunctions) {
    if (absentLibrary == library && absentNid == classic) return firmware::kNotExported;
  }
  return classic;
}

// Stubs that nothing serves: calling one fails the run, naming the import.
struct Unserved {
  std::string module;
  std::string library;
  u32 nid;
};
// Each stub carries an index into this list. Entries are only appended, so the indices already
// written into stubs keep their meaning.
std::vector<Unserved>& unserved() {
  static std::vector<Unserved> list;
  return list;
}
void failUnserved(platform::host::CpuRegisters& registers) {
  // Register 27 is k1, which the stub's delay slot loaded with the index. The mask matches the
  // 16-bit immediate of that instruction.
  const u32 index = registers.gpr[27] & 0xFFFF;
  if (index >= unserved().size()) fail("call of an unlinked PRX import stub");
  const Unserved& entry = unserved()[index];
  fail("PRX module " + entry.module + " called " + entry.library + " NID " + hex(entry.nid) +
       ", which the model does not serve");
}

// Emptied on the first use after a new console generation, like placedImages, so the report covers
// only modules placed on the running console.
std::vector<PrxImportLink>& linkReport() {
  static std::vector<PrxImportLink> links;
  static u32 generation = 0;
  if (generation != platform::hostConsoleGeneration()) {
    links.clear();
    generation = platform::hostConsoleGeneration();
  }
  return links;
}

// ---- Relocation --------------------------------------------------------------

class Relocator {
 public:
  Relocator(Memory& memory, ConsoleAddress base, u32 fileSize)
      : memory_(memory), base_(base), fileSize_(fileSize) {}

  // One table, in its order: a run of HI16 entries is completed by the next
  // entry, whose low half carries into theirs.
  void apply(const FileReader& file, u32 offset, u32 size) {
    // Addresses of HI16 words that wait for their low half. The list belongs to one table, so a
    // pair cannot span two tables.
    std::vector<ConsoleAddress> pendingHigh;
    for (u32 at = 0; at + 8 <= size; at += 8) {
      const u32 site = file.word(offset + at);
      const u32 info = file.word(offset + at + 4);
      const u32 type = info & 0xFF;
      // The low 8 bits are the type and the bits above them name segments. Only one segment is
      // loaded, so anything but 0 there has no base to refer to.
      if ((info >> 8) != 0) fail("PRX relocation " + hex(info) + " names a segment other than 0");
      if (type == kNone) continue;
      // The subtraction cannot wrap, because placePrx refuses a segment smaller than the module
      // info.
      if (site > fileSize_ - 4 || site % (type == kHalf16 ? 2 : 4) != 0) {
        fail("PRX relocation at " + hex(site) + " lies outside the segment");
      }
      const ConsoleAddress address = base_ + site;
      const u32 word = memory_.read32(address);
      switch (type) {
        case kWord32:
          memory_.write32(address, word + base_);
          break;
        case kJump26: {
          // The field holds a word address, so it is shifted to bytes, moved by the base and
          // shifted back. With base 0x08804000, a field of 0x40 becomes 0x100, then 0x08804100,
          // and is stored as 0x02201040.
          const u32 target = ((word & 0x03FFFFFF) << 2) + base_;
          memory_.write32(address, (word & 0xFC000000) | ((target >> 2) & 0x03FFFFFF));
          break;
        }
        // The high half cannot be finished alone, because whether it takes a carry depends on the
        // low half still to come.
        case kHigh16:
          pendingHigh.push_back(address);
          break;
        case kLow16:
        case kHalf16: {
          // Sign-extended, because the instruction using the low half adds it as a signed number.
          const u32 low = static_cast<u32>(static_cast<s32>(static_cast<s16>(word & 0xFFFF)));
          for (ConsoleAddress high : pendingHigh) {
            const u32 highWord = memory_.read32(high);
            // High 1 and low 0x8000 mean 0x8000; with base 0x08804000 the full address is
            // 0x0880C000. Its low half 0xC000 will count as negative, so adding 0x8000 raises the
            // high half to 0x0881, and 0x08810000 - 0x4000 gives the address again.
            const u32 full = (highWord << 16) + low + base_;
            memory_.write32(high, (highWord & 0xFFFF0000) | (((full + 0x8000) >> 16) & 0xFFFF));
          }
          // Several HI16 entries may share one low half. A further low half with no new HI16
          // before it adjusts only its own word.
          pendingHigh.clear();
          memory_.write32(address, (word & 0xFFFF0000) | ((low + base_) & 0xFFFF));
          break;
        }
        default:
          fail("PRX relocation type " + std::to_string(type) + " at " + hex(site) +
               ": the console refuses it");
      }
    }
    // A high half left waiting would stay unrelocated, so the table is refused.
    if (!pendingHigh.empty()) fail("PRX relocation table ends in a HI16");
  }

 private:
  Memory& memory_;
  ConsoleAddress base_;
  u32 fileSize_;
};

}  // namespace

ModuleDescription placePrx(Console& console, const std::vector<u8>& bytes) {
  Memory& memory = console.memory();
  const FileReader file(bytes);
  // 52 bytes is the size of a 32-bit ELF header. The check must come first because at does not
  // test its range.
  file.need(0, 52);
  // The literal is split after \x7F because the E that follows is a hex digit and would be read as
  // part of the escape.
  if (std::memcmp(file.at(0), "\x7F" "ELF\x01\x01", 6) != 0 || file.half(16) != kTypePrx ||
      file.half(18) != kMachineMips) {
    fail("not a PRX file (a little-endian 32-bit MIPS ELF of type 0xFFA0)");
  }
  const u32 programHeaders = file.word(28);
  const u32 programCount = file.half(44);
  const u32 sectionHeaders = file.word(32);
  const u32 sectionCount = file.half(48);
  u32 loads = 0;
  for (u32 i = 0; i < programCount; ++i) {
    if (file.word(programHeaders + 32 * i) == kProgramLoad) ++loads;
  }
  // Headers of other types may follow, but a second loadable one is refused: relocation and the
  // module info both assume a single base.
  if (programCount == 0 || file.word(programHeaders) != kProgramLoad || loads != 1) {
    fail("the model's PRX loader takes exactly one segment, the first program header");
  }
  const u32 segmentOffset = file.word(programHeaders + 4);
  const u32 segmentAddress = file.word(programHeaders + 8);
  const u32 moduleInfoFile = file.word(programHeaders + 12) & kLoaderOffsetMask;
  const u32 fileSize = file.word(programHeaders + 16);
  const u32 memorySize = file.word(programHeaders + 20);
  file.need(segmentOffset, fileSize);
  // The order of the tests matters: the lower bounds on fileSize and moduleInfoFile are settled
  // before the subtractions that would wrap without them. memorySize may exceed fileSize; the
  // excess is the zero-filled tail.
  if (segmentAddress != 0 || fileSize > memorySize || fileSize < kModuleInfoSize ||
      moduleInfoFile < segmentOffset || moduleInfoFile - segmentOffset > fileSize - kModuleInfoSize) {
    fail("PRX segment or module info out of place");
  }
  const u32 moduleInfo = moduleInfoFile - segmentOffset;
  char name[28] = {};
  // One byte less than the zeroed buffer is copied, so the name is terminated even if it fills its
  // field.
  std::memcpy(name, file.at(moduleInfoFile + 4), 27);
  const std::string moduleName(name);

  // The image, in a block of the module's name: in the kernel partition for a
  // kernel module, in the user partition for a user module (a game), as the
  // custom firmware's loader decides by the attribute in the file.
  const bool kernelModule = (file.half(moduleInfoFile) & kKernelModuleAttribute) != 0;
  const SceUID partition = kernelModule ? kPartitionKernel : kPartitionUser;
  const SceUID block = console.partitions().allocate(partition, name, 0, memorySize, nullptr);
  if (block < 0) {
    fail(std::string("no room in the ") + (kernelModule ? "kernel" : "user") + " partition for PRX module " +
         moduleName);
  }
  const ConsoleAddress base = memory.addressOf(console.partitions().headAddress(block));
  // The whole block is cleared before the file's part is copied over it, so the tail beyond
  // fileSize starts as zeros.
  std::memset(memory.bytes(base, memorySize), 0, memorySize);
  std::memcpy(memory.bytes(base, fileSize), file.at(segmentOffset), fileSize);

  Relocator relocator(memory, base, fileSize);
  // All relocation sections are applied before any table is read, because the module info and the
  // tables hold offsets from 0 until then.
  for (u32 i = 0; i < sectionCount; ++i) {
    const u32 header = sectionHeaders + 40 * i;
    if (file.word(header + 4) == kSectionRelocations) {
      const u32 offset = file.word(header + 16);
      const u32 size = file.word(header + 20);
      file.need(offset, size);
      relocator.apply(file, offset, size);
    }
  }

  ModuleDescription description;
  description.name = moduleName;
  description.attribute = memory.read16(base + moduleInfo);
  description.placedText = base;
  description.textSize = fileSize;
  const ConsoleAddress info = base + moduleInfo;
  // Read from memory and not from the file, so these are already console addresses.
  description.placedImportTable = memory.read32(info + 0x2C);
  description.placedImportTableSize = memory.read32(info + 0x30) - description.placedImportTable;
  const ConsoleAddress entTop = memory.read32(info + 0x24);
  const ConsoleAddress entEnd = memory.read32(info + 0x28);
  const ConsoleAddress stubTop = memory.read32(info + 0x2C);
  const ConsoleAddress stubEnd = memory.read32(info + 0x30);
  auto inImage = [&](ConsoleAddress address, u32 size) {
    // The limit is fileSize and not memorySize, so a table in the zero-filled tail is refused.
    // Each subtraction is guarded by the test before it.
    return address >= base && address - base <= fileSize && size <= fileSize - (address - base);
  };
  if (!inImage(entTop, entEnd - entTop) || !inImage(stubTop, stubEnd - stubTop) || entTop > entEnd ||
      stubTop > stubEnd) {
    fail("PRX module " + moduleName + " has its tables outside its image");
  }

  // Entries vary in length, so the step stands at the end of the body and uses the entry's own
  // word count.
  for (ConsoleAddress entry = entTop; entry < entEnd;) {
    platform::ExportEntry e;
    std::memcpy(&e, memory.bytes(entry, sizeof e), sizeof e);
    // The minimum also guarantees progress: an entry of zero words would keep the loop in place
    // forever.
    if (e.entryWords < 4) fail("PRX module " + moduleName + " has an export entry of length 0");
    const u32 count = static_cast<u32>(e.functionCount) + e.variableCount;
    // The table holds all NIDs and then all addresses, functions before variables in both halves.
    // With 2 functions and 1 variable, function 1 uses words 1 and 4, and the variable uses words
    // 2 and 5.
    if (!inImage(e.valueTable, count * 8)) fail("PRX export values outside the image");
    LibraryExports library;
    if (e.libraryName != 0) library.library = memory.readString(e.libraryName, 64);
    library.version = e.version;
    library.attribute = e.attribute;
    for (u32 f = 0; f < e.functionCount; ++f) {
      const u32 nid = memory.read32(e.valueTable + 4 * f);
      const CodeAddress address = memory.read32(e.valueTable + 4 * (count + f));
      // Entry points go into the description and are not offered as library functions. Other NIDs
      // in such an entry are passed over.
      if ((e.attribute & kSyslibAttribute) != 0) {
        if (nid == kNidModuleStart) description.moduleStart = address;
        if (nid == kNidModuleRebootBefore) description.moduleRebootBefore = address;
      } else {
        library.functions.push_back({nid, address});
      }
    }
    // The attribute is part of the loop condition, so variables exported by ordinary libraries are
    // not looked at.
    for (u32 v = 0; v < e.variableCount && (e.attribute & kSyslibAttribute) != 0; ++v) {
      const u32 nid = memory.read32(e.valueTable + 4 * (e.functionCount + v));
      const ConsoleAddress address = memory.read32(e.valueTable + 4 * (count + e.functionCount + v));
      // The variable's four words must lie in the image before its stack size is read; otherwise
      // startStackSize stays as it was.
      if (nid == kNidStartThreadParameter && inImage(address, 16)) {
        description.startStackSize = memory.read32(address + 4 * kStartThreadStackSizeWord);
      }
    }
    if ((e.attribute & kSyslibAttribute) == 0) description.exports.push_back(library);
    entry += 4u * e.entryWords;
  }

  for (ConsoleAddress entry = stubTop; entry < stubEnd;) {
    platform::ImportEntry e;
    std::memcpy(&e, memory.bytes(entry, sizeof e), sizeof e);
    // As with exports, the minimum length keeps the loop moving forward.
    if (e.entryWords < 5) fail("PRX module " + moduleName + " has an import entry of length " +
                               std::to_string(e.entryWords));
    const std::string library = memory.readString(e.libraryName, 64);
    if (!inImage(e.nidTable, 4u * e.functionCount) ||
        !inImage(e.stubs, platform::kStubBytes * e.functionCount)) {
      fail("PRX module " + moduleName + " imports " + library + " from outside its image");
    }
    for (u32 f = 0; f < e.functionCount; ++f) {
      const u32 nid = memory.read32(e.nidTable + 4 * f);
      const ConsoleAddress stub = e.stubs + platform::kStubBytes * f;
      u32 resolved = 0;
      const u32 exported = exportedUnder(console.config(), library, nid, &resolved);
      // The last field tells only whether the console would export the function. An import that is
      // exported but not served by the model is still reported as linked.
      linkReport().push_back({moduleName, library, nid, resolved, exported != firmware::kNotExported});
      // A target of 0 arises in two ways, so the branches below test the export first: not
      // exported gives an error stub, exported but unserved fails the run when called.
      const CodeAddress target = exported == firmware::kNotExported ? 0 : serviceFor(library, exported);
      if (exported == firmware::kNotExported) {
        // The loader goes on: the stub answers every call with an error.
        console.cpu().writeNotLinkedStub(stub);
      } else if (target != 0) {
        memory.write32(stub, platform::mips::jumpTo(target));  // the delay slot stays
      } else {
        // The entry is added before the stub is written, so its index is the new size less one.
        // The instruction at stub + 4 runs in the jump's delay slot, which puts the index in k1
        // before failUnserved reads it.
        unserved().push_back({moduleName, library, nid});
        memory.write32(stub, platform::mips::jumpTo(
                                 platform::host::codeAddressOfRegisterFunction<&failUnserved>()));
        memory.write32(stub + 4, kOriK1Zero | static_cast<u32>(unserved().size() - 1));
      }
    }
    entry += 4u * e.entryWords;
  }
  // This must follow the last write to the image, since relocation and stub writing both change
  // instructions the CPU may have cached.
  console.cpu().invalidateInstructionRange(base, memorySize);
  placedImages().push_back({base, memorySize, moduleName});
  return description;
}

// Returns the live list, not a copy, so later placements add to what the caller sees.
const std::vector<PrxImportLink>& prxImportLinks() { return linkReport(); }

// Takes the same route as an import stub, so the custom firmware's resolver and the configured
// withheld and absent functions apply here too. The result is 0 both for a function that is not
// exported and for one that nothing serves.
CodeAddress findKernelFunction(const Console& console, const std::string& library, u32 nid) {
  u32 resolved = 0;
  const u32 exported = exportedUnder(console.config(), library, nid, &resolved);
  return exported == firmware::kNotExported ? 0 : serviceFor(library, exported);
}

SceUID loadPrx(Console& console, const std::vector<u8>& file) {
  return console.modules().create(placePrx(console, file));
}

// The counters sit in a static object returned by reference. They run on across consoles, as
// nothing here ties them to the console generation.
HostCopies& hostCopies() {
  static HostCopies copies;
  return copies;
}

}  // namespace model
