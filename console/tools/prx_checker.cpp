/*
 * Verifies a built PRX by walking it much as the loader would, collecting report lines and
 * problems in one PrxCheck. The program header comes first, because it fixes where the image lies
 * in the file, and later reads translate image addresses through it. Relocation entries are then
 * recorded by the word they change, while the walks over module info, exports and imports note
 * which words must or must not be relocated; the two records are compared once both are complete.
 * Most faults are only recorded, so that one run can show several, but a fault that leaves later
 * steps nothing to stand on ends the run or the table walk early. The last pass decodes the code
 * sections word by word.
 */
#include "console/tools/prx_checker.h"

#include <map>
#include <set>
#include <sstream>

#include "console/tools/elf32.h"
#include "console/tools/import_table.h"
#include "console/tools/mips_isa.h"
#include "console/tools/prx_format.h"
#include "console/tools/tool_error.h"

namespace prx {

namespace {

// The mask clears the top three bits, so the rest can serve as a file offset: 0x80001060 becomes
// 0x1060. findModuleInfo tests the kernel bit on the unmasked value.
constexpr std::uint32_t kLoaderOffsetMask = 0x1FFFFFFF;  // how loadcore reads p_paddr
// Keeps a module built with the wrong compiler flags from flooding the output: with 20 refused
// words, 8 get their own line and one more line says "12 more".
constexpr std::uint32_t kMaxReportedInstructions = 8;

const char* relocationName(std::uint32_t type) {
  switch (type) {
    case kRelocNone: return "NONE";
    case kRelocMips16: return "R_MIPS_16";
    case kRelocMips32: return "R_MIPS_32";
    case kRelocMips26: return "R_MIPS_26";
    case kRelocHi16: return "R_MIPS_HI16";
    case kRelocLo16: return "R_MIPS_LO16";
    default: return "?";
  }
}

// Serves functions and variables of the syslib entry alike. An unknown NID prints as "?" in the
// report and is not a problem by itself.
const char* syslibName(std::uint32_t nid) {
  switch (nid) {
    case kNidModuleStart: return "module_start";
    case kNidModuleStop: return "module_stop";
    case kNidModuleRebootBefore: return "module_reboot_before";
    case kNidModuleInfo: return "module_info";
    case kNidModuleSdkVersion: return "module_sdk_version";
    default: return "?";
  }
}

// A single-use walker. It keeps references to the caller's bytes and result, so both must outlive
// it, and its sets and counters are never cleared, so a second run would mix with the first.
class Checker {
 public:
  Checker(const Bytes& bytes, PrxCheck& result) : bytes_(bytes), result_(result) {}

  // The order matters. checkHeader sets the offsets that word, half and byte add; checkRelocations
  // fills relocatedSites_; findModuleInfo sets moduleInfo_ and the attribute from which the export
  // and import walks start. checkTablePointers needs all of these finished. When the header or
  // module info is unusable, the later checks, the instruction scan included, do not run.
  void run() {
    const elf::File file(bytes_);
    // Points at a local, so the methods that use file_ work only while run is active.
    file_ = &file;
    if (!checkHeader()) {
      return;
    }
    checkSections();
    checkRelocations();
    if (!findModuleInfo()) {
      return;
    }
    checkExports();
    checkImports();
    checkTablePointers();
    checkInstructions();
  }

 private:
  const Bytes& bytes_;
  PrxCheck& result_;
  const elf::File* file_ = nullptr;
  // File offset of the loaded segment. The segment is linked at address 0, so an image address
  // plus this value is a position in bytes_.
  std::uint32_t imageOffset_ = 0;
  std::uint32_t fileSize_ = 0;
  std::uint32_t memorySize_ = 0;
  std::uint32_t moduleInfo_ = 0;  // image address
  // Keyed by the address of the containing word, not by the exact site. checkTablePointers looks
  // words up here, so its sets must hold word addresses too.
  std::map<std::uint32_t, std::uint32_t> relocatedSites_;  // address -> type
  std::set<std::uint32_t> noRelocation_;  // words that must stay as they are
  std::set<std::uint32_t> needRelocation_;  // pointer words
  std::map<std::uint32_t, int> relocationTypes_;

  void problem(const std::string& text) { result_.problems.push_back(text); }
  void report(const std::string& text) { result_.report.push_back(text); }

  // Tests the range against the bytes present in the file, so bss addresses fail. The size is
  // compared with what remains after address rather than added to it, which keeps huge values from
  // wrapping. With fileSize_ 0x100, address 0xFC and size 4 pass, 0xFD and 4 fail, and 0x100 with
  // size 0 passes.
  bool inImage(std::uint32_t address, std::uint32_t size) const {
    return address <= fileSize_ && size <= fileSize_ - address;
  }
  // These three readers do not test the segment bounds themselves; callers check with inImage
  // first.
  std::uint32_t word(std::uint32_t address) const { return read32(bytes_, imageOffset_ + address); }
  std::uint16_t half(std::uint32_t address) const { return read16(bytes_, imageOffset_ + address); }
  std::uint8_t byte(std::uint32_t address) const { return bytes_.at(imageOffset_ + address); }

  // Finds the first allocated section holding the address, NOBITS ones included. The subtraction
  // happens only after address >= section.address, so it cannot wrap, and an empty section matches
  // nothing.
  const elf::Section* sectionAt(std::uint32_t address) const {
    for (const elf::Section& section : file_->sections()) {
      if (section.allocated() && address >= section.address &&
          address - section.address < section.size) {
        return &section;
      }
    }
    return nullptr;
  }
  bool inCode(std::uint32_t address) const {
    const elf::Section* section = sectionAt(address);
    return section != nullptr && (section->flags & elf::kFlagExecute) != 0;
  }
  std::string at(std::uint32_t address) const {
    const elf::Section* section = sectionAt(address);
    return section == nullptr ? hex32(address)
                              : section->name + "+" + hex32(address - section->address);
  }
  // A name pointer outside the image throws instead of adding a problem, because there is no text
  // to go on with. The throw ends the whole run, and checkPrx turns it into the last problem.
  std::string string(std::uint32_t address, const char* what) const {
    if (!inImage(address, 1)) {
      throw ToolError(std::string(what) + " at " + hex32(address) + " lies outside the image");
    }
    return readCString(bytes_, imageOffset_ + address, imageOffset_ + fileSize_, what);
  }

  // Returns false only when image addresses could not be interpreted afterwards. A wrong ELF type
  // or entry point is recorded and the checks go on.
  bool checkHeader() {
    const elf::Header& header = file_->header();
    if (header.type != kElfTypePrx) {
      problem("ELF type is " + hex32(header.type) + ", not 0xFFA0 (PRX)");
    }
    std::vector<const elf::ProgramHeader*> loads;
    for (const elf::ProgramHeader& program : file_->programHeaders()) {
      if (program.type == elf::kProgramLoad) {
        loads.push_back(&program);
      }
    }
    // The count is tested first: with no program headers at all, front() would be undefined, and
    // the || stops before it.
    if (loads.size() != 1 || file_->programHeaders().front().type != elf::kProgramLoad) {
      problem("expected exactly one PT_LOAD, first: found " + std::to_string(loads.size()));
      return false;
    }
    const elf::ProgramHeader& image = *loads.front();
    if (image.vaddr != 0) {
      problem("the segment is at " + hex32(image.vaddr) + ", not 0");
      return false;
    }
    if (image.fileSize > image.memorySize) {
      problem("the segment's file size exceeds its memory size");
      return false;
    }
    imageOffset_ = image.offset;
    fileSize_ = image.fileSize;
    memorySize_ = image.memorySize;
    result_.fileSize = fileSize_;
    result_.memorySize = memorySize_;
    if (!inImage(header.entry, 4)) {
      problem("the entry point " + hex32(header.entry) + " lies outside the image");
    }
    return true;
  }

  // Adds up text, data and bss by comparing flags exactly, not bit by bit: A (0x2) and AX (0x6)
  // count as text, WA (0x3) as data. A section that is writable and executable (0x7), or that
  // carries any further flag, is a problem and enters no total.
  void checkSections() {
    bool seenNoBits = false;
    std::uint32_t text = 0;
    std::uint32_t data = 0;
    std::uint32_t bss = 0;
    for (const elf::Section& section : file_->sections()) {
      if (!section.allocated()) {
        continue;
      }
      const std::uint32_t flags = section.flags;
      if (section.type == elf::kSectionNoBits) {
        seenNoBits = true;
        if (flags != (elf::kFlagAlloc | elf::kFlagWrite)) {
          problem("section " + section.name + " is NOBITS but not WA");
        }
        bss += section.size;
        // Widened to 64 bits because a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 would give 0x10
        // and look as if it fitted.
        if (std::uint64_t{section.address} + section.size > memorySize_) {
          problem("section " + section.name + " ends beyond the segment's memory size");
        }
        continue;
      }
      if (section.type != elf::kSectionProgBits) {
        problem("allocated section " + section.name + " of type " + hex32(section.type));
        continue;
      }
      // File bytes fill the front of the segment and the zeroed part follows, so a section with
      // contents cannot come after one without.
      if (seenNoBits) {
        problem("section " + section.name + " follows a NOBITS section");
      }
      if (flags == elf::kFlagAlloc || flags == (elf::kFlagAlloc | elf::kFlagExecute)) {
        text += section.size;
      } else if (flags == (elf::kFlagAlloc | elf::kFlagWrite)) {
        data += section.size;
      } else {
        problem("section " + section.name + " has flags " + hex32(flags) +
                "; the loader counts only A, AX and WA");
      }
      // The section table and the segment must agree on where the bytes are, since sections are
      // described by one and read through the other. With the segment at file offset 0x60, a
      // section at address 0x1000 must have offset 0x1060.
      if (!inImage(section.address, section.size) ||
          section.offset != imageOffset_ + section.address) {
        problem("section " + section.name + " is not where the segment places it");
      }
    }
    std::ostringstream line;
    line << "image: " << fileSize_ << " bytes in the file, " << memorySize_
         << " in memory (text " << text << ", data " << data << ", bss " << bss << ")";
    report(line.str());
  }

  void checkRelocations() {
    int tables = 0;
    for (const elf::Section& section : file_->sections()) {
      if (section.type == elf::kSectionRel) {
        problem("section " + section.name + " is a plain REL table the loader ignores");
        continue;
      }
      if (section.type != kSectionPrxRelocations) {
        continue;
      }
      ++tables;
      if (section.entrySize != elf::kRelSize || section.size % elf::kRelSize != 0 ||
          section.offset == 0) {
        problem("relocation section " + section.name + " must hold 8-byte entries");
        continue;
      }
      // Index 0 is the null section, so it cannot be a target. The range test must precede the
      // lookup in sections().
      if (section.info == 0 || section.info >= file_->sections().size() ||
          !file_->sections()[section.info].allocated()) {
        problem("relocation section " + section.name + " targets no allocated section");
        continue;
      }
      const elf::Section& target = file_->sections()[section.info];
      checkRelocationTable(section, target, file_->relocations(section));
    }
    // The same type number marks a relocation table among program headers and among sections,
    // hence the section constant here.
    for (const elf::ProgramHeader& program : file_->programHeaders()) {
      if (program.type == kSectionPrxRelocations) {
        problem("a relocation program header: the kernel would use it instead of the sections");
      }
    }
    if (tables == 0) {
      problem("no relocation sections: the module can only run at address 0");
    }
  }

  // Validates each entry and records the word it changes. Entries that name another segment or a
  // refused type are left out of the counts; NONE entries are counted but touch no word. Later
  // entries are still checked after a bad one.
  void checkRelocationTable(const elf::Section& section, const elf::Section& target,
                            const std::vector<elf::Rel>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const elf::Rel& rel = entries[i];
      const std::uint32_t type = relocationType(rel.info);
      const std::string site = section.name + "[" + std::to_string(i) + "]";
      // The only loaded segment is program header 0, so both segment indexes, and the top byte of
      // r_info, must be 0.
      if ((rel.info >> 24) != 0 || relocationOffsetSegment(rel.info) != 0 ||
          relocationAddressSegment(rel.info) != 0) {
        problem(site + ": r_info " + hex32(rel.info) + " names a segment other than 0");
        continue;
      }
      if (!loaderAcceptsRelocation(type)) {
        problem(site + ": relocation type " + std::to_string(type) +
                " is refused by the loader");
        continue;
      }
      ++relocationTypes_[type];
      ++result_.relocationCount;
      if (type == kRelocNone) {
        continue;
      }
      // Only R_MIPS_16 changes a halfword. The other types rewrite a whole word, so a site such as
      // 0x102 is misaligned for them.
      const std::uint32_t width = type == kRelocMips16 ? 2 : 4;
      if (rel.offset % width != 0 || !inImage(rel.offset, width) ||
          rel.offset < target.address || rel.offset - target.address > target.size - width) {
        problem(site + ": site " + hex32(rel.offset) + " lies outside " + target.name +
                " or the segment, or is misaligned");
        continue;
      }
      // A word changed twice would have the load address added twice. The first entry's type stays
      // in the map when a second one arrives.
      if (!relocatedSites_.emplace(rel.offset & ~3u, type).second) {
        problem(site + ": " + at(rel.offset) + " is relocated twice");
      }
      const std::uint32_t value = word(rel.offset);
      // The gp value lies beyond the segment by design, so the ordinary bound would refuse it. For
      // a memory size of 0x1234 the end rounds up to 0x1240, and the bias of 0x7FF0 makes the
      // limit 0x9230.
      const bool gpWord = target.name == ".rodata.sceModuleInfo" && rel.offset - target.address == kModuleInfoGp;
      // The link script puts gp 0x7FF0 past the image's end rounded up to 16.
      const std::uint32_t limit = gpWord ? ((memorySize_ + 15) & ~15u) + kGpBias : memorySize_;
      // The image is linked at 0, so the stored word is itself an image address. A value equal to
      // the limit passes, which admits pointers just past the end, such as end-of-table labels.
      if (type == kRelocMips32 && value > limit) {
        problem(site + ": R_MIPS_32 at " + at(rel.offset) + " holds " + hex32(value) +
                ", outside the image");
      }
      // The low 26 bits hold the target divided by 4: in 0x0C000040 the field is 0x40, so the jump
      // goes to 0x100.
      if (type == kRelocMips26 && !inCode((value & 0x03FFFFFF) << 2)) {
        problem(site + ": jump at " + at(rel.offset) + " goes outside the code");
      }
      // The high half cannot be relocated alone, because the low half is added as a signed number:
      // 0x18000 is built as 0x2 in the high half and 0x8000 (-0x8000) in the low. Several HI16
      // entries in a row may share the LO16 after them; any other type in between is a problem.
      if (type == kRelocHi16) {
        std::size_t next = i + 1;
        while (next < entries.size() && relocationType(entries[next].info) == kRelocHi16) {
          ++next;
        }
        if (next == entries.size() || relocationType(entries[next].info) != kRelocLo16) {
          problem(site + ": HI16 at " + at(rel.offset) + " is not completed by a LO16");
        }
      }
    }
  }

  // Locates the module info through p_paddr, which holds its file offset rather than a physical
  // address, then checks its fields and queues its words for the relocation comparison. Stores
  // moduleInfo_ and the attribute, on which the table walks depend.
  bool findModuleInfo() {
    const elf::ProgramHeader& image = file_->programHeaders().front();
    // checkHeader has already required p_vaddr to be 0, so equality here means that p_paddr was
    // left at 0.
    if (image.paddr == image.vaddr) {
      problem("no module info: the first program header's p_paddr equals its p_vaddr");
      return false;
    }
    const std::uint32_t offset = image.paddr & kLoaderOffsetMask;
    // The lower bound is tested first so that the subtraction cannot wrap. With the segment at
    // 0x60, a masked p_paddr of 0x1060 gives image address 0x1000.
    if (offset < imageOffset_ || !inImage(offset - imageOffset_, kModuleInfoSize)) {
      problem("no module info: p_paddr " + hex32(image.paddr) + " points outside the image");
      return false;
    }
    moduleInfo_ = offset - imageOffset_;
    const elf::Section* section = file_->findSection(".rodata.sceModuleInfo");
    if (section == nullptr || section->address != moduleInfo_) {
      problem("p_paddr does not point at section .rodata.sceModuleInfo");
    }
    const std::uint16_t attribute = half(moduleInfo_ + kModuleInfoAttribute);
    result_.attribute = attribute;
    const bool kernel = (attribute & kModuleAttributeKernel) != 0;
    if (kernel != ((image.paddr & kKernelModuleInfoBit) != 0)) {
      problem("p_paddr's kernel bit does not match the module attribute " + hex16(attribute));
    }
    std::string name;
    bool terminated = false;
    // The field has 28 bytes and must contain its terminator, so a name that fills all of them is
    // refused.
    for (std::uint32_t i = 0; i < kModuleNameCapacity; ++i) {
      const std::uint8_t c = byte(moduleInfo_ + kModuleInfoName + i);
      if (c == 0) {
        terminated = true;
        break;
      }
      if (c < 0x20 || c > 0x7E) {
        problem("the module name holds an unprintable byte");
        return false;
      }
      name.push_back(static_cast<char>(c));
    }
    if (!terminated || name.empty()) {
      problem("the module name is empty or longer than 27 characters");
      return false;
    }
    result_.moduleName = name;
    // The minor version is stored before the major one, so the byte at +1 is printed first.
    std::ostringstream line;
    line << "module " << name << ": attribute " << hex16(attribute) << ", version "
         << int(byte(moduleInfo_ + kModuleInfoVersion + 1)) << "."
         << int(byte(moduleInfo_ + kModuleInfoVersion)) << ", gp "
         << hex32(word(moduleInfo_ + kModuleInfoGp)) << ", module info at " << hex32(moduleInfo_);
    report(line.str());
    // Rounding each byte down to its word lets the set collapse the 28 name bytes into 7 words.
    // The word at moduleInfo_ itself holds the attribute and version.
    for (std::uint32_t i = 0; i < kModuleNameCapacity; ++i) {
      noRelocation_.insert((moduleInfo_ + kModuleInfoName + i) & ~3u);
    }
    noRelocation_.insert(moduleInfo_);
    // A gp of 0 means none is given. Relocating it would turn the 0 into the load address, so it
    // must then stay untouched.
    if (word(moduleInfo_ + kModuleInfoGp) != 0) {
      needRelocation_.insert(moduleInfo_ + kModuleInfoGp);
    } else {
      noRelocation_.insert(moduleInfo_ + kModuleInfoGp);
    }
    for (std::uint32_t field :
         {kModuleInfoEntTop, kModuleInfoEntEnd, kModuleInfoStubTop, kModuleInfoStubEnd}) {
      needRelocation_.insert(moduleInfo_ + field);
    }
    return true;
  }

  // [top, end) from the module info, checked.
  bool tableRange(std::uint32_t topField, std::uint32_t endField, const char* what,
                  std::uint32_t& top, std::uint32_t& end) {
    top = word(moduleInfo_ + topField);
    end = word(moduleInfo_ + endField);
    // top > end is tested first so that end - top cannot wrap. An empty range passes: a module may
    // import nothing, while an empty export range is caught later by the syslib count.
    if (top > end || !inImage(top, end - top) || top % 4 != 0 || end % 4 != 0) {
      problem(std::string("the ") + what + " range " + hex32(top) + ".." + hex32(end) +
              " is not inside the image");
      return false;
    }
    return true;
  }

  // Walks the entries one after another, each giving its own length in words. An entry that cannot
  // be measured, or whose value table is outside the image, ends the walk, since nothing after it
  // can be trusted to start where expected.
  void checkExports() {
    std::uint32_t top = 0;
    std::uint32_t end = 0;
    if (!tableRange(kModuleInfoEntTop, kModuleInfoEntEnd, "export", top, end)) {
      return;
    }
    int syslibs = 0;
    std::uint32_t entry = top;
    while (entry < end) {
      if (!inImage(entry, kExportEntrySize)) {
        problem("export entry at " + hex32(entry) + " runs past the image");
        return;
      }
      const std::uint32_t length = byte(entry + 8);
      // Also guarantees progress: a length of 0 would leave entry where it is and loop forever. An
      // entry may carry one extra word, which the step by length skips.
      if (length < kExportEntryWords || length > kExportEntryWords + 1) {
        problem("export entry at " + at(entry) + " has length " + std::to_string(length) +
                " words; expected 4");
        return;
      }
      CheckedExport exported;
      const std::uint32_t namePointer = word(entry);
      const std::uint16_t version = half(entry + 4);
      exported.attribute = half(entry + 6);
      const std::uint32_t variables = byte(entry + 9);
      const std::uint32_t functions = half(entry + 10);
      const std::uint32_t values = word(entry + 12);
      const bool syslib = (exported.attribute & kExportAttributeSyslib) != 0;
      if (syslib) {
        ++syslibs;
        // The null name must not be relocated either, or it would become the load address and no
        // longer read as null.
        if (namePointer != 0) {
          problem("the syslib export entry has a name");
        }
        noRelocation_.insert(entry);
      } else {
        needRelocation_.insert(entry);
        exported.library = string(namePointer, "an export library name");
      }
      needRelocation_.insert(entry + 12);
      // Each export takes two words, its NID and its address. The counts are at most 65535 and
      // 255, so count * 8 cannot overflow.
      const std::uint32_t count = functions + variables;
      if (!inImage(values, count * 8) || values % 4 != 0) {
        problem("the value table of export entry at " + at(entry) + " lies outside the image");
        return;
      }
      std::ostringstream line;
      line << "export " << (syslib ? std::string("(syslib)") : exported.library) << ": version "
           << hex16(version) << ", attribute " << hex16(exported.attribute);
      for (std::uint32_t i = 0; i < count; ++i) {
        // All NIDs come first and then all addresses, functions before variables in both halves.
        // With 2 functions and 1 variable, count is 3: the variable's NID is at values + 8 and its
        // address at values + 20.
        const std::uint32_t nid = word(values + 4 * i);
        const std::uint32_t address = word(values + 4 * (count + i));
        noRelocation_.insert(values + 4 * i);
        needRelocation_.insert(values + 4 * (count + i));
        const bool isFunction = i < functions;
        exported.nids.push_back(nid);
        exported.addresses.push_back(address);
        line << (i == 0 ? "; " : ", ") << (isFunction ? "" : "variable ");
        if (syslib) {
          line << syslibName(nid) << " ";
        }
        line << hex32(nid) << " -> " << hex32(address);
        if (isFunction && !inCode(address)) {
          problem("exported function " + hex32(nid) + " points outside the code");
        }
        if (!isFunction && !inImage(address, 4)) {
          problem("exported variable " + hex32(nid) + " points outside the image");
        }
        if (syslib && nid == kNidModuleSdkVersion) {
          problem("module_sdk_version is exported: it switches off the firmware's NID translation");
        }
        if (syslib && nid == kNidModuleInfo && address != moduleInfo_) {
          problem("module_info is exported at " + hex32(address) + ", not at the module info");
        }
      }
      report(line.str());
      if (syslib) {
        bool hasStart = false;
        // Looks at the function part of the list only; a variable with this NID would not count as
        // the start entry.
        for (std::uint32_t i = 0; i < functions; ++i) {
          hasStart = hasStart || exported.nids[i] == kNidModuleStart;
        }
        if (!hasStart) {
          problem("the syslib entry exports no module_start");
        }
      }
      result_.exports.push_back(exported);
      entry += length * 4;
    }
    // The loop stops at or past end, so a mismatch means the last entry began inside the range but
    // reached beyond it.
    if (entry != end) {
      problem("the export entries overrun the end of their range");
    }
    if (syslibs != 1) {
      problem("expected one syslib export entry, found " + std::to_string(syslibs));
    }
  }

  // Works like checkExports, but entries must be exactly 5 words, and an entry with a misplaced
  // NID or stub table is stepped over, so the libraries after it are still checked. Such an entry
  // does not reach result_.imports.
  void checkImports() {
    std::uint32_t top = 0;
    std::uint32_t end = 0;
    if (!tableRange(kModuleInfoStubTop, kModuleInfoStubEnd, "import", top, end)) {
      return;
    }
    const bool kernel = (result_.attribute & kModuleAttributeKernel) != 0;
    std::uint32_t entry = top;
    while (entry < end) {
      if (!inImage(entry, kImportEntrySize)) {
        problem("import entry at " + hex32(entry) + " runs past the image");
        return;
      }
      const std::uint32_t length = byte(entry + 8);
      if (length != kImportEntryWords) {
        problem("import entry at " + at(entry) + " has length " + std::to_string(length) +
                " words; expected 5");
        return;
      }
      CheckedImport imported;
      imported.library = string(word(entry), "an import library name");
      imported.stubHeaderWord = word(entry + 4);
      const std::uint32_t variables = byte(entry + 9);
      const std::uint32_t functions = half(entry + 10);
      const std::uint32_t nids = word(entry + 12);
      const std::uint32_t stubs = word(entry + 16);
      needRelocation_.insert(entry);
      needRelocation_.insert(entry + 12);
      needRelocation_.insert(entry + 16);
      noRelocation_.insert(entry + 4);
      noRelocation_.insert(entry + 8);
      const ImportedLibrary* known = findImportedLibrary(imported.library);
      // The stub header word's high half is the library's attribute.
      const std::uint32_t attribute = known != nullptr ? known->attribute() : imported.stubHeaderWord >> 16;
      // For a known library the table's attribute decides, not the word in the file, so a wrong
      // header word cannot hide a mode mismatch. For an unknown one, 0x40010011 gives attribute
      // 0x4001, whose 0x4000 bit marks user mode. The chain reports one problem per entry, the
      // mode first.
      if (kernel && (attribute & kSyscallExportAttribute) != 0) {
        problem("imports " + imported.library +
                ", a user-mode syscall library: a kernel module's stubs are never linked to it");
      } else if (!kernel && (attribute & kSyscallExportAttribute) == 0) {
        problem("imports " + imported.library +
                ", a kernel library: a user module's stubs are never linked to it");
      } else if (known == nullptr) {
        problem("imports library " + imported.library + ", which platform/imports.def lacks");
      } else if (imported.stubHeaderWord != known->stubHeaderWord) {
        problem("import of " + imported.library + " has stub header word " +
                hex32(imported.stubHeaderWord) + ", not " + hex32(known->stubHeaderWord));
      }
      if (variables != 0) {
        problem("import of " + imported.library + " lists variables; modules import functions only");
      }
      // functions == 0 comes first because the last test subtracts 4 from the table's size. That
      // test looks at the final word of the last stub: 3 stubs of 8 bytes at 0x200 end with the
      // word at 0x214.
      if (functions == 0 || !inImage(nids, functions * 4) || nids % 4 != 0 ||
          !inImage(stubs, functions * kStubSize) || stubs % 4 != 0 || !inCode(stubs) ||
          !inCode(stubs + functions * kStubSize - 4)) {
        problem("import of " + imported.library + " has its NID or stub table out of place");
        entry += length * 4;
        continue;
      }
      std::ostringstream line;
      line << "import " << imported.library << ": word " << hex32(imported.stubHeaderWord);
      std::set<std::uint32_t> seen;
      for (std::uint32_t i = 0; i < functions; ++i) {
        const std::uint32_t nid = word(nids + 4 * i);
        imported.nids.push_back(nid);
        noRelocation_.insert(nids + 4 * i);
        noRelocation_.insert(stubs + kStubSize * i);
        noRelocation_.insert(stubs + kStubSize * i + 4);
        const ImportedFunction* function =
            known == nullptr ? nullptr : findImportByNid(imported.library, nid);
        line << (i == 0 ? "; " : ", ") << (function ? function->function : "?") << " "
             << hex32(nid);
        if (known != nullptr && function == nullptr) {
          problem("import of " + imported.library + " has NID " + hex32(nid) +
                  ", which platform/imports.def does not list");
        }
        if (!seen.insert(nid).second) {
          problem("import of " + imported.library + " lists NID " + hex32(nid) + " twice");
        }
        // The two words return to the caller at once, with the nop in the jump's delay slot. They
        // are a placeholder until the loader links the import.
        const std::uint32_t first = word(stubs + kStubSize * i);
        const std::uint32_t second = word(stubs + kStubSize * i + 4);
        if (first != kStubWordJrRa || second != kStubWordNop) {
          problem("stub " + std::to_string(i) + " of " + imported.library + " holds " +
                  hex32(first) + " " + hex32(second) + ", not jr ra; nop");
        }
      }
      report(line.str());
      result_.imports.push_back(imported);
      entry += length * 4;
    }
    if (entry != end) {
      problem("the import entries overrun the end of their range");
    }
  }

  // Compares what the table walks asked for with what the relocation entries do. A pointer without
  // R_MIPS_32 would still count from 0 after loading: at 0x88000000, 0x1000 must become
  // 0x88001000. A relocated NID would change with the load address and match no function.
  void checkTablePointers() {
    for (std::uint32_t address : needRelocation_) {
      const auto found = relocatedSites_.find(address);
      if (found == relocatedSites_.end() || found->second != kRelocMips32) {
        problem("the table pointer at " + at(address) + " has no R_MIPS_32 relocation");
      }
    }
    for (std::uint32_t address : noRelocation_) {
      if (relocatedSites_.count(address) != 0) {
        problem("the word at " + at(address) + " (a NID, stub, name or count) is relocated");
      }
    }
    std::ostringstream line;
    line << "relocations: " << result_.relocationCount;
    // Opens the bracket before the first type and becomes a comma afterwards, so a module without
    // relocations prints no brackets.
    const char* separator = " (";
    for (const auto& [type, count] : relocationTypes_) {
      line << separator << relocationName(type) << " " << count;
      separator = ", ";
    }
    line << (relocationTypes_.empty() ? "" : ")");
    report(line.str());
  }

  // Treats each word of an executable section as an instruction, import stubs included, so
  // constants placed among the code are judged as instructions too. The inImage test also keeps
  // the loop's end address from wrapping.
  void checkInstructions() {
    std::map<std::string, int> used;
    std::uint32_t bad = 0;
    for (const elf::Section& section : file_->sections()) {
      if (!section.allocated() || (section.flags & elf::kFlagExecute) == 0 ||
          section.type != elf::kSectionProgBits) {
        continue;
      }
      if (section.address % 4 != 0 || section.size % 4 != 0 ||
          !inImage(section.address, section.size)) {
        problem("code section " + section.name + " is not whole words inside the image");
        continue;
      }
      for (std::uint32_t address = section.address; address < section.address + section.size;
           address += 4) {
        const std::uint32_t instruction = word(address);
        ++result_.codeWords;
        const std::string name = mips::allowedInstruction(instruction);
        if (name.empty()) {
          // bad goes on counting past the cap, so the closing line and the report give the true
          // total.
          if (++bad <= kMaxReportedInstructions) {
            problem("instruction " + hex32(instruction) + " at " + at(address) +
                    " is not one the console's CPU runs (MIPS II, mfc0/mtc0/cache/sync)");
          }
          continue;
        }
        ++used[name];
      }
    }
    if (bad > kMaxReportedInstructions) {
      problem(std::to_string(bad - kMaxReportedInstructions) + " more refused instructions");
    }
    std::ostringstream line;
    line << "code: " << result_.codeWords << " words, " << bad << " refused; "
         << used.size() << " kinds used:";
    for (const auto& [name, count] : used) {
      line << " " << name;
    }
    report(line.str());
  }
};

}  // namespace

// Returns a result even when the walk throws a ToolError: what was reported up to then is kept and
// the error's text is added as a problem. Other exceptions pass through to the caller.
PrxCheck checkPrx(const Bytes& file) {
  PrxCheck result;
  try {
    Checker(file, result).run();
  } catch (const ToolError& error) {
    result.problems.push_back(error.what());
  }
  return result;
}

}  // namespace prx
