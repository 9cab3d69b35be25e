#include "console/tools/prx_packer.h"

#include <algorithm>
#include <map>
#include <set>

#include "console/tools/prx_format.h"

namespace prx {

namespace {

// Masking with these three bits lets a section that carries further flags, such as mergeable
// strings, still compare equal to one of the plain combinations below.
constexpr std::uint32_t kAllocFlags = elf::kFlagAlloc | elf::kFlagWrite | elf::kFlagExecute;
constexpr std::uint32_t kFlagsText = elf::kFlagAlloc | elf::kFlagExecute;
constexpr std::uint32_t kFlagsReadOnly = elf::kFlagAlloc;
constexpr std::uint32_t kFlagsData = elf::kFlagAlloc | elf::kFlagWrite;
constexpr const char* kModuleInfoSection = ".rodata.sceModuleInfo";
constexpr const char* kStubSection = ".sceStub.text";

// The alignment must be a power of two, since the mask clears the low bits: 0x61 with alignment
// 0x10 gives 0x70 & ~0xF = 0x70. A value that is already aligned comes back unchanged.
std::uint32_t roundUp(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

// Points into the elf::File's own section list, so it must not outlive that file. The input index
// is kept because sorting by address loses the original order, and relocation sections name their
// target by that index.
struct PlacedSection {
  std::uint32_t inputIndex;
  const elf::Section* section;
  std::uint32_t flags;  // only the A, W and X bits the loader counts by
};

// The kept relocations of one input section. The target is still an input index here; packModule
// translates it to the output's numbering.
struct RelocationTable {
  std::uint32_t targetInputIndex;
  std::vector<elf::Rel> entries;
};

// Formats a site for error messages as section name plus offset. The address counts from the image
// base, not from the section start.
std::string where(const elf::Section& section, std::uint32_t address) {
  return section.name + "+" + hex32(address - section.address);
}

// Collects the non-empty allocated sections in address order, or throws. Later code relies on what
// is established here: the image begins at 0, sections do not overlap, uninitialised data comes
// last and the end is at most 32 MiB.
std::vector<PlacedSection> placeSections(const elf::File& file) {
  std::vector<PlacedSection> placed;
  for (std::uint32_t i = 0; i < file.sections().size(); ++i) {
    const elf::Section& section = file.sections()[i];
    if (!section.allocated()) {
      continue;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test that also
    // catches per-variable sections such as .sdata.foo.
    if (section.name == ".sdata" || section.name == ".sbss" ||
        section.name.rfind(".sdata.", 0) == 0 || section.name.rfind(".sbss.", 0) == 0) {
      throw ToolError("section " + section.name +
                      " is small data reached through gp; build with -G0");
    }
    if (section.type != elf::kSectionProgBits && section.type != elf::kSectionNoBits) {
      throw ToolError("allocated section " + section.name + " of type " + hex32(section.type) +
                      " would land in the image; the linker script must discard it");
    }
    // NOBITS sections must be writable data; PROGBITS sections may be code, read-only or writable
    // data. A section that is both writable and executable matches none of these and is refused.
    const std::uint32_t flags = section.flags & kAllocFlags;
    const bool known = section.type == elf::kSectionNoBits
                           ? flags == kFlagsData
                           : (flags == kFlagsText || flags == kFlagsReadOnly || flags == kFlagsData);
    if (!known) {
      throw ToolError("section " + section.name + " has flags " + hex32(section.flags) +
                      "; the loader counts only A, AX and WA sections");
    }
    // Skipped only after the checks above, so an empty section with a bad type or flags still
    // fails. Dropping it here also keeps it from being taken as the first section in the base
    // check below.
    if (section.size == 0) {
      continue;
    }
    placed.push_back(PlacedSection{i, &section, flags});
  }
  if (placed.empty()) {
    throw ToolError("the input has no allocated sections");
  }
  // With the sections in address order, comparing each start with the previous end is enough to
  // find every overlap.
  std::sort(placed.begin(), placed.end(), [](const PlacedSection& a, const PlacedSection& b) {
    return a.section->address < b.section->address;
  });
  if (placed.front().section->address != 0) {
    throw ToolError("the image starts at " + hex32(placed.front().section->address) +
                    ", not 0: link the module at base 0");
  }
  // The end is held in 64 bits because address plus size could wrap in 32. Once the 32 MiB limit
  // has passed, packModule can add the same two fields in 32 bits without overflow.
  bool seenNoBits = false;
  std::uint64_t end = 0;
  for (const PlacedSection& entry : placed) {
    const elf::Section& section = *entry.section;
    if (section.address < end) {
      throw ToolError("section " + section.name + " overlaps the section before it");
    }
    // The segment has one file size and one memory size, so only a tail can be without file bytes.
    // A PROGBITS section behind a NOBITS one would break that split.
    if (section.type == elf::kSectionNoBits) {
      seenNoBits = true;
    } else if (seenNoBits) {
      throw ToolError("section " + section.name +
                      " follows .bss; uninitialised data must come last");
    }
    end = std::uint64_t{section.address} + section.size;
    if (end > 0x02000000) {
      throw ToolError("the image is larger than 32 MiB");
    }
  }
  return placed;
}

// Finds the section that covers an address, or null for a gap or an address past the end.
// Subtracting before comparing avoids an overflowing sum: a section at 0x100 of size 0x20 covers
// 0x11F but not 0x120.
const PlacedSection* sectionAt(const std::vector<PlacedSection>& placed, std::uint32_t address) {
  for (const PlacedSection& entry : placed) {
    const elf::Section& section = *entry.section;
    if (address >= section.address && address - section.address < section.size) {
      return &entry;
    }
  }
  return nullptr;
}

// What happens to one relocation of the linked file.
enum class Keep { kYes, kDrop };

// Decides whether a relocation goes into the output. Dropped ones need no change when the module
// moves; those that cannot be expressed for the loader throw. The site, rel.offset, is an image
// address rather than an offset into the target section.
Keep classify(const elf::File& file, const elf::Rel& rel, const elf::Section& target,
              const std::vector<PlacedSection>& placed) {
  const std::uint32_t type = rel.type();
  const std::string site = where(target, rel.offset);
  switch (type) {
    case kRelocNone:
    case kRelocPc16:  // branch offsets do not move with the base
    case kRelocJalr:  // a hint for the linker only
      return Keep::kDrop;
    case kRelocGpRel16:
    case kRelocGpRel32:
    case kRelocLiteral:
      throw ToolError("gp-relative access at " + site + "; build with -G0 -mno-gpopt");
    case kRelocGot16:
    case kRelocCall16:
      throw ToolError("GOT access at " + site + "; build with -fno-pic -mno-abicalls");
    default:
      break;
  }
  // Types the switch did not name end up here, so REL32 (3) is refused at this point while MIPS32
  // (2) goes on to the symbol checks.
  if (!loaderAcceptsRelocation(type)) {
    throw ToolError("relocation type " + std::to_string(type) + " at " + site +
                    " is not one the console's loader accepts");
  }
  if (rel.symbol() == 0 || rel.symbol() >= file.symbols().size()) {
    throw ToolError("relocation at " + site + " has no symbol");
  }
  const elf::Symbol& symbol = file.symbols()[rel.symbol()];
  if (!symbol.defined()) {
    // An unresolved weak reference: the value is an absolute 0 and stays one.
    return Keep::kDrop;
  }
  // The loader adjusts each listed site for the load address, but an absolute symbol must not move
  // with the module. The second test also keeps the section lookup below within bounds.
  if (symbol.section == elf::kSymbolAbsolute || symbol.section >= file.sections().size()) {
    throw ToolError("relocation at " + site + " refers to absolute symbol '" + symbol.name +
                    "'; write fixed addresses as constants in code");
  }
  if (!file.sections()[symbol.section].allocated()) {
    throw ToolError("relocation at " + site + " refers to non-allocated section " +
                    file.sections()[symbol.section].name);
  }
  // HI16, LO16 and 26-bit entries patch a field inside a whole instruction word, so their site is
  // 4 bytes wide. In a section at 0x100 of size 0x20, the last accepted word site is 0x11C, as
  // 0x1C equals 0x20 - 4.
  const std::uint32_t width = type == kRelocMips16 ? 2 : 4;
  if (rel.offset % width != 0 || rel.offset - target.address > target.size - width) {
    throw ToolError("relocation at " + site + " is misaligned or outside its section");
  }
  const PlacedSection* home = sectionAt(placed, rel.offset);
  if (home == nullptr || home->section->type == elf::kSectionNoBits) {
    throw ToolError("relocation at " + site + " lies outside the image's file bytes");
  }
  if (home->section->name == kStubSection) {
    throw ToolError("relocation at " + site + " would rewrite an import stub");
  }
  return Keep::kYes;
}

// The loader completes a run of HI16 entries with the next entry in the table,
// so every run must be followed by the LO16 of the same symbol.
void checkPairing(const elf::File& file, const std::vector<elf::Rel>& entries,
                  const elf::Section& target) {
  // Runs on the kept entries only, so pairing is judged on the sequence that will be written.
  // Several HI16 may share one LO16: HI16 a, HI16 a, LO16 a passes. A LO16 with no HI16 before it
  // is not an error.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].type() != kRelocHi16) {
      continue;
    }
    std::size_t next = i + 1;
    while (next < entries.size() && entries[next].type() == kRelocHi16) {
      ++next;
    }
    if (next == entries.size() || entries[next].type() != kRelocLo16) {
      throw ToolError("HI16 at " + where(target, entries[i].offset) +
                      " is not followed by its LO16");
    }
    // Symbol indexes need no bounds check here because classify has already validated them for
    // every kept entry. The section is compared as well as the name, since symbols in different
    // sections can share a name.
    for (std::size_t hi = i; hi < next; ++hi) {
      if (file.symbols()[entries[hi].symbol()].name != file.symbols()[entries[next].symbol()].name ||
          file.symbols()[entries[hi].symbol()].section !=
              file.symbols()[entries[next].symbol()].section) {
        throw ToolError("HI16 at " + where(target, entries[hi].offset) +
                        " is followed by the LO16 of another symbol");
      }
    }
    i = next;
  }
}

std::vector<RelocationTable> collectRelocations(const elf::File& file,
                                                const std::vector<PlacedSection>& placed) {
  std::map<std::uint32_t, RelocationTable> tables;
  // The loader adds the base once per entry: a word named twice would be
  // moved twice.
  std::set<std::uint32_t> sites;
  bool sawAny = false;
  for (const elf::Section& section : file.sections()) {
    if (section.type == elf::kSectionRela) {
      throw ToolError("section " + section.name + " holds RELA entries; MIPS objects use REL");
    }
    if (section.type != elf::kSectionRel) {
      continue;
    }
    sawAny = true;
    if (section.info >= file.sections().size()) {
      throw ToolError("relocation section " + section.name + " targets no section");
    }
    const elf::Section& target = file.sections()[section.info];
    if (!target.allocated()) {
      continue;  // debug information and the like
    }
    if (section.entrySize != elf::kRelSize || section.size % elf::kRelSize != 0) {
      throw ToolError("relocation section " + section.name + " does not hold 8-byte entries");
    }
    std::vector<elf::Rel> kept;
    for (const elf::Rel& rel : file.relocations(section)) {
      if (classify(file, rel, target, placed) == Keep::kYes) {
        if (!sites.insert(rel.offset).second) {
          throw ToolError("relocation at " + where(target, rel.offset) + " names a word already relocated");
        }
        kept.push_back(rel);
      }
    }
    checkPairing(file, kept, target);
    if (kept.empty()) {
      continue;
    }
    RelocationTable& table = tables[section.info];
    table.targetInputIndex = section.info;
    table.entries.insert(table.entries.end(), kept.begin(), kept.end());
  }
  // Relocations of debug sections alone would leave a module that runs only
  // at address 0.
  if (!sawAny || tables.empty()) {
    throw ToolError("the input carries no relocations; link it with -q (--emit-relocs)");
  }
  std::vector<RelocationTable> result;
  for (auto& entry : tables) {
    result.push_back(std::move(entry.second));
  }
  return result;
}

// The fields stand in the order of an ELF32 section header, which is also the order packModule
// writes them in. Offsets of relocation and name sections stay 0 until their data is appended.
struct SectionHeaderOut {
  std::uint32_t name;
  std::uint32_t type;
  std::uint32_t flags;
  std::uint32_t address;
  std::uint32_t offset;
  std::uint32_t size;
  std::uint32_t link;
  std::uint32_t info;
  std::uint32_t align;
  std::uint32_t entrySize;
};

// String table builder. The leading NUL makes offset 0 the empty name, as the null section header
// needs. Adding .text first returns 1, and the next name gets 1 + 5 + 1 = 7. Repeated names are
// stored again.
class NameTable {
 public:
  NameTable() { bytes_.push_back(0); }
  std::uint32_t add(const std::string& name) {
    const auto offset = static_cast<std::uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.push_back(0);
    return offset;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace

Bytes packModule(const elf::File& linked) {
  const elf::Header& header = linked.header();
  if (header.type != elf::kTypeExecutable) {
    throw ToolError(header.type == kElfTypePrx ? "the input is already a PRX"
                                               : "the input is not a linked module (ELF type " +
                                                     std::to_string(header.type) + ")");
  }
  const std::vector<PlacedSection> placed = placeSections(linked);

  const elf::Section* moduleInfo = linked.findSection(kModuleInfoSection);
  if (moduleInfo == nullptr || !moduleInfo->allocated() ||
      moduleInfo->type != elf::kSectionProgBits) {
    throw ToolError("the input has no module info (section .rodata.sceModuleInfo)");
  }
  if (moduleInfo->size < kModuleInfoSize) {
    throw ToolError("the module info is " + std::to_string(moduleInfo->size) +
                    " bytes, not 52");
  }
  const Bytes infoBytes = linked.sectionBytes(*moduleInfo);
  bool terminated = false;
  for (std::uint32_t i = 0; i < kModuleNameCapacity && !terminated; ++i) {
    const std::uint8_t c = infoBytes[kModuleInfoName + i];
    terminated = c == 0;
    // The kernel and the firmware's plug-in lists compare the name as text.
    if (!terminated && (c < 0x20 || c > 0x7E)) {
      throw ToolError("the module info's name holds an unprintable byte");
    }
  }
  if (!terminated || infoBytes[kModuleInfoName] == 0) {
    throw ToolError("the module info's name is empty or longer than 27 characters");
  }
  const std::uint16_t attribute = read16(infoBytes, kModuleInfoAttribute);

  // The image: every PROGBITS section at its address, .bss after the file bytes.
  std::uint32_t fileSize = 0;
  std::uint32_t memorySize = 0;
  std::uint32_t maxAlign = kSegmentAlign;
  for (const PlacedSection& entry : placed) {
    const elf::Section& section = *entry.section;
    const std::uint32_t end = section.address + section.size;
    if (section.type == elf::kSectionProgBits) {
      fileSize = std::max(fileSize, end);
    }
    memorySize = std::max(memorySize, end);
    maxAlign = std::max(maxAlign, section.align);
  }
  fileSize = roundUp(fileSize, 4);
  memorySize = roundUp(memorySize, 4);
  const PlacedSection* entrySection = sectionAt(placed, header.entry);
  if (entrySection == nullptr || (entrySection->flags & elf::kFlagExecute) == 0) {
    throw ToolError("the entry point " + hex32(header.entry) + " is not in code");
  }

  const std::vector<RelocationTable> relocations = collectRelocations(linked, placed);

  Bytes out(kImageFileOffset + fileSize, 0);
  for (const PlacedSection& entry : placed) {
    if (entry.section->type == elf::kSectionProgBits) {
      const Bytes content = linked.sectionBytes(*entry.section);
      std::copy(content.begin(), content.end(),
                out.begin() + kImageFileOffset + entry.section->address);
    }
  }

  // Section headers: the allocated sections, the loader's relocation tables,
  // then the name table.
  NameTable names;
  std::vector<SectionHeaderOut> headers;
  headers.push_back(SectionHeaderOut{});
  std::map<std::uint32_t, std::uint32_t> newIndex;
  for (const PlacedSection& entry : placed) {
    const elf::Section& section = *entry.section;
    newIndex[entry.inputIndex] = static_cast<std::uint32_t>(headers.size());
    const bool noBits = section.type == elf::kSectionNoBits;
    headers.push_back(SectionHeaderOut{names.add(section.name), section.type, entry.flags,
                                       section.address,
                                       noBits ? kImageFileOffset + fileSize
                                              : kImageFileOffset + section.address,
                                       section.size, 0, 0, std::max<std::uint32_t>(section.align, 1),
                                       section.entrySize});
  }
  while (out.size() % 4 != 0) {
    out.push_back(0);
  }
  const std::uint32_t relocationHeadersAt = static_cast<std::uint32_t>(headers.size());
  for (const RelocationTable& table : relocations) {
    const std::string& targetName = linked.sections()[table.targetInputIndex].name;
    headers.push_back(SectionHeaderOut{names.add(".rel" + targetName), kSectionPrxRelocations, 0,
                                       0, 0,
                                       static_cast<std::uint32_t>(table.entries.size() *
                                                                  elf::kRelSize),
                                       0, newIndex.at(table.targetInputIndex), 4, elf::kRelSize});
  }
  const std::uint32_t nameIndex = static_cast<std::uint32_t>(headers.size());
  headers.push_back(SectionHeaderOut{names.add(".shstrtab"), elf::kSectionStringTable, 0, 0, 0,
                                     0, 0, 0, 1, 0});

  // Relocation entries, then the name table, then the section headers.
  for (std::size_t i = 0; i < relocations.size(); ++i) {
    SectionHeaderOut& rel = headers[relocationHeadersAt + i];
    rel.offset = static_cast<std::uint32_t>(out.size());
    for (const elf::Rel& entry : relocations[i].entries) {
      // One segment: the site and the address both count from segment 0, so
      // r_offset stays the link address and r_info keeps only the type.
      append32(out, entry.offset);
      append32(out, relocationType(entry.info));
    }
  }
  headers[nameIndex].offset = static_cast<std::uint32_t>(out.size());
  headers[nameIndex].size = static_cast<std::uint32_t>(names.bytes().size());
  out.insert(out.end(), names.bytes().begin(), names.bytes().end());
  while (out.size() % 4 != 0) {
    out.push_back(0);
  }
  const std::uint32_t sectionHeaderOffset = static_cast<std::uint32_t>(out.size());
  for (const SectionHeaderOut& section : headers) {
    append32(out, section.name);
    append32(out, section.type);
    append32(out, section.flags);
    append32(out, section.address);
    append32(out, section.offset);
    append32(out, section.size);
    append32(out, section.link);
    append32(out, section.info);
    append32(out, section.align);
    append32(out, section.entrySize);
  }

  // ELF header.
  const Bytes& input = linked.bytes();
  std::copy(input.begin(), input.begin() + 16, out.begin());
  write16(out, 16, kElfTypePrx);
  write16(out, 18, elf::kMachineMips);
  write32(out, 20, 1);
  write32(out, 24, header.entry);
  write32(out, 28, elf::kHeaderSize);
  write32(out, 32, sectionHeaderOffset);
  write32(out, 36, header.flags);
  write16(out, 40, elf::kHeaderSize);
  write16(out, 42, elf::kProgramHeaderSize);
  write16(out, 44, 1);
  write16(out, 46, elf::kSectionHeaderSize);
  write16(out, 48, static_cast<std::uint16_t>(headers.size()));
  write16(out, 50, static_cast<std::uint16_t>(nameIndex));

  // The one program header. p_paddr: the module info's file offset, marked
  // for a kernel module.
  const std::uint32_t infoOffset = kImageFileOffset + moduleInfo->address;
  const std::uint32_t paddr =
      ((attribute & kModuleAttributeKernel) != 0 ? kKernelModuleInfoBit : 0) | infoOffset;
  const std::uint32_t ph = elf::kHeaderSize;
  write32(out, ph, elf::kProgramLoad);
  write32(out, ph + 4, kImageFileOffset);
  write32(out, ph + 8, 0);
  write32(out, ph + 12, paddr);
  write32(out, ph + 16, fileSize);
  write32(out, ph + 20, memorySize);
  write32(out, ph + 24, kSegmentFlagsReadExecute);
  write32(out, ph + 28, maxAlign);
  return out;
}

}  // namespace prx

