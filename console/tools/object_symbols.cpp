/*
 * Sorts the global and weak symbol names of object files into two sets, the defined and the
 * undefined. The entry function looks at the first eight bytes: an ar archive is walked member by
 * member and each code member is handed to the ELF reader, while any other input goes to that
 * reader directly. Calls add to the same ObjectSymbols, so subtract definitions from references
 * only after the last file is in.
 */
#include "console/tools/object_symbols.h"

#include <cstring>

#include "console/tools/elf32.h"

namespace prx {

namespace {

constexpr char kArchiveMagic[] = "!<arch>\n";
constexpr std::size_t kArchiveMagicSize = 8;
constexpr std::size_t kArchiveMemberHeaderSize = 60;

void collectFromElf(const Bytes& bytes, const std::string& name, ObjectSymbols& symbols) {
  const elf::File file = [&] {
    try {
      return elf::File(bytes);
    } catch (const ToolError& error) {
      throw ToolError(name + ": " + error.what());
    }
  }();
  if (file.header().type != elf::kTypeRelocatable) {
    throw ToolError(name + " is not a relocatable object");
  }
  for (const elf::Symbol& symbol : file.symbols()) {
    if (symbol.binding != elf::kBindGlobal && symbol.binding != elf::kBindWeak) {
      continue;
    }
    if (symbol.name.empty()) {
      continue;
    }
    // A name defined in one object and referenced in another ends up in both sets;
    // unresolvedSymbols settles that later.
    if (symbol.defined()) {
      symbols.defined.insert(symbol.name);
    } else {
      symbols.undefined.insert(symbol.name);
    }
  }
}

// Reads a space-padded field: leading blanks are skipped, the first blank after a digit ends the
// number, and a wholly blank field gives 0. Stopping once the value exceeds the file size prevents
// overflow, and the caller's range check then refuses it.
std::size_t parseDecimal(const Bytes& bytes, std::size_t offset, std::size_t width) {
  std::size_t value = 0;
  bool digits = false;
  for (std::size_t i = 0; i < width; ++i) {
    const char c = static_cast<char>(bytes[offset + i]);
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<std::size_t>(c - '0');
      digits = true;
      if (value > bytes.size()) {
        break;
      }
    } else if (c == ' ' && digits) {
      break;
    } else if (c != ' ') {
      throw ToolError("malformed archive member size");
    }
  }
  return value;
}

void collectFromArchive(const Bytes& bytes, const std::string& name, ObjectSymbols& symbols) {
  std::size_t at = kArchiveMagicSize;
  while (at < bytes.size()) {
    requireRange(bytes, at, kArchiveMemberHeaderSize, "an archive member header");
    const std::string memberName(reinterpret_cast<const char*>(&bytes[at]), 16);
    const std::size_t size = parseDecimal(bytes, at + 48, 10);
    const std::size_t data = at + kArchiveMemberHeaderSize;
    requireRange(bytes, data, size, "an archive member");
    // The symbol index ("/"), the long-name table ("//") and BSD variants hold
    // no code.
    if (memberName[0] != '/' && memberName.rfind("__.SYMDEF", 0) != 0) {
      Bytes member(bytes.begin() + static_cast<std::ptrdiff_t>(data),
                   bytes.begin() + static_cast<std::ptrdiff_t>(data + size));
      collectFromElf(member, name + "(" + memberName.substr(0, memberName.find('/')) + ")",
                     symbols);
    }
    // Members start at even offsets, so an odd size carries one pad byte: a 5-byte member advances
    // by 60 + 5 + 1 = 66.
    at = data + size + (size & 1);
  }
}

}  // namespace

void collectObjectSymbols(const Bytes& bytes, const std::string& name, ObjectSymbols& symbols) {
  if (bytes.size() >= kArchiveMagicSize &&
      std::memcmp(bytes.data(), kArchiveMagic, kArchiveMagicSize) == 0) {
    collectFromArchive(bytes, name, symbols);
  } else {
    collectFromElf(bytes, name, symbols);
  }
}

std::set<std::string> unresolvedSymbols(const ObjectSymbols& symbols) {
  std::set<std::string> result;
  for (const std::string& symbol : symbols.undefined) {
    if (symbols.defined.count(symbol) == 0) {
      result.insert(symbol);
    }
  }
  return result;
}

}  // namespace prx
