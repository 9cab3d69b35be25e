// The checker on the packed test module, and on copies of it each broken in
// one way the console's loader or the custom firmware would trip over.
#include <gtest/gtest.h>

#include <functional>

#include "console/tools/mips_isa.h"
#include "console/tools/prx_checker.h"
#include "tests/console/tools/prx_fixture.h"

namespace {

using prx::Bytes;
using prx::read32;
using prx::write32;

// Runs the checker on the packed test module or on a damaged copy and searches the problems it
// lists. layoutOfTestModule follows the program header, the module info and its table pointers to
// record where things lie; a broken case uses those positions to edit the bytes, and
// PrxCheckerRefuses looks for the expected text through hasProblem. The positions are recorded
// before the edit and not refreshed after it. The last test needs no module: it gives single
// instruction words to the allow-list.
bool hasProblem(const prx::PrxCheck& check, const std::string& text) {
  for (const std::string& problem : check.problems) {
    if (problem.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Puts each problem on a line of its own for a failure message; no problems give an empty string.
std::string allProblems(const prx::PrxCheck& check) {
  std::string text;
  for (const std::string& problem : check.problems) {
    text += "\n  " + problem;
  }
  return text;
}

TEST(PrxChecker, PassesThePackedTestModule) {
  const prx::PrxCheck check = prx::checkPrx(prx_fixture::load("test_module.prx"));
  EXPECT_TRUE(check.ok()) << allProblems(check);
  EXPECT_EQ(check.moduleName, "PrxTestModule");
  EXPECT_EQ(check.attribute, 0x1007);
  EXPECT_GT(check.codeWords, 100u);

  // Stops the test unless there are exactly two libraries, since both are indexed below.
  ASSERT_EQ(check.exports.size(), 2u);
  EXPECT_EQ(check.exports[0].library, "");
  EXPECT_EQ(check.exports[0].attribute, prx::kExportAttributeSyslib);
  EXPECT_EQ(check.exports[0].nids,
            (std::vector<std::uint32_t>{prx::kNidModuleStart, prx::kNidModuleInfo}));
  EXPECT_EQ(check.exports[1].library, "PrxTestLibrary");
  EXPECT_EQ(check.exports[1].nids,
            (std::vector<std::uint32_t>{0x11223344, 0x55667788, 0x99AABBCC, 0x0BADF00D}));

  // Exactly what the module calls, by library in imports.def order: the
  // compiler's own memset call lands on the kernel's.
  std::vector<std::string> libraries;
  for (const prx::CheckedImport& imported : check.imports) {
    libraries.push_back(imported.library);
  }
  // The comparison covers order as well as content, and the index 2 below relies on it: the third
  // import is SysclibForKernel.
  EXPECT_EQ(libraries, (std::vector<std::string>{"ThreadManForKernel", "SysMemForKernel",
                                                 "SysclibForKernel", "StdioForKernel"}));
  EXPECT_EQ(check.imports[2].nids, (std::vector<std::uint32_t>{0x52DF196C, 0xAB7592FF, 0x10F3BB61}));
}

// The module info's gp is the linker's _gp, small data's bias past the data,
// and relocated like the table pointers.
TEST(PrxChecker, TheModuleInfosGpIsRelocated) {
  const Bytes bytes = prx_fixture::load("test_module.prx");
  const prx::elf::File file(bytes);
  const std::uint32_t imageOffset = file.programHeaders().at(0).offset;
  const std::uint32_t gpField = prx_fixture::moduleInfoAddress(file) + prx::kModuleInfoGp;
  // The gp field's position is an image address; adding the image's offset in the file gives where
  // the word lies in the bytes.
  const std::uint32_t gp = read32(bytes, imageOffset + gpField);
  EXPECT_GT(gp, prx_fixture::section(file, ".data").address);
  bool relocated = false;
  for (const prx_fixture::RelocationEntry& entry : prx_fixture::relocationEntries(file)) {
    // Site and type must match in the same entry; a relocation of another type at the gp field
    // does not count.
    relocated = relocated || (entry.site == gpField && entry.type == prx::kRelocMips32);
  }
  EXPECT_TRUE(relocated);
}

// Where the pieces of the packed test module are, found the way the loader
// finds them.
struct Layout {
  Bytes bytes;
  std::uint32_t imageOffset;
  std::uint32_t moduleInfo;
  std::uint32_t firstImport;  // image address of the first import entry
  std::uint32_t firstExport;
  std::vector<prx_fixture::RelocationEntry> relocations;
  std::uint32_t textAddress;

  // Image addresses count from the start of the image, not of the file: with imageOffset 0x100,
  // address 0x20 is read at byte 0x120. The fileOffset of a relocation entry already counts from
  // the start of the file and must not go through here.
  std::uint32_t imageWord(std::uint32_t address) const { return read32(bytes, imageOffset + address); }
  void setImageWord(std::uint32_t address, std::uint32_t value) {
    write32(bytes, imageOffset + address, value);
  }
};

// The order of the assignments matters: imageWord needs bytes and imageOffset, and both table
// addresses are read through moduleInfo.
Layout layoutOfTestModule() {
  Layout layout;
  layout.bytes = prx_fixture::load("test_module.prx");
  const prx::elf::File file(layout.bytes);
  layout.imageOffset = file.programHeaders().at(0).offset;
  layout.moduleInfo = prx_fixture::moduleInfoAddress(file);
  layout.firstExport = layout.imageWord(layout.moduleInfo + prx::kModuleInfoEntTop);
  layout.firstImport = layout.imageWord(layout.moduleInfo + prx::kModuleInfoStubTop);
  layout.relocations = prx_fixture::relocationEntries(file);
  layout.textAddress = prx_fixture::section(file, ".text").address;
  return layout;
}

struct BrokenCase {
  const char* name;
  std::function<void(Layout&)> breakIt;
  const char* expected;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside
// BrokenCase; the case is then printed by its name in place of the struct's raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class PrxCheckerRefuses : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(PrxCheckerRefuses, BrokenModule) {
  Layout layout = layoutOfTestModule();
  GetParam().breakIt(layout);
  const prx::PrxCheck check = prx::checkPrx(layout.bytes);
  // One matching problem is enough, as a single edit may bring further problems with it; the full
  // list is printed on failure.
  EXPECT_TRUE(hasProblem(check, GetParam().expected))
      << "expected \"" << GetParam().expected << "\", got:" << allProblems(check);
}

void setRelocationType(Layout& layout, std::size_t index, std::uint32_t type) {
  // The info word is the second of the entry's two, hence the 4. Its low byte is replaced and the
  // upper bits stay; an index past the end throws from at().
  const std::uint32_t at = layout.relocations.at(index).fileOffset + 4;
  write32(layout.bytes, at, (read32(layout.bytes, at) & ~0xFFu) | type);
}

// Returns an index into relocations, not an offset. Finding none throws, so a case cannot quietly
// leave the module whole.
std::size_t firstOfType(const Layout& layout, std::uint32_t type, std::size_t from = 0) {
  for (std::size_t i = from; i < layout.relocations.size(); ++i) {
    if (layout.relocations[i].type == type) {
      return i;
    }
  }
  throw prx::ToolError("no relocation of that type");
}

const BrokenCase kBrokenCases[] = {
    {"BadRelocationType", [](Layout& l) { setRelocationType(l, 0, prx::kRelocGpRel16); },
     "refused by the loader"},
    {"RelocationSegmentBits",
     [](Layout& l) {
       // Sets the lowest bit above the type byte, so the type stays as it was and the segment bits
       // alone are wrong.
       const std::uint32_t at = l.relocations.at(0).fileOffset + 4;
       write32(l.bytes, at, read32(l.bytes, at) | 0x100);
     },
     "segment other than 0"},
    {"RelocationOutsideTheImage",
     [](Layout& l) { write32(l.bytes, l.relocations.at(0).fileOffset, 0x7FFFFFF0); },
     "lies outside"},
    {"HighHalfWithoutLowHalf",
     [](Layout& l) {
       // A run of HI16 entries is completed by the entry after it. With HI16 at indices 4 and 5
       // and LO16 at 6, high is 4, next stops at 6, and entry 6 is retyped.
       const std::size_t high = firstOfType(l, prx::kRelocHi16);
       std::size_t next = high + 1;
       while (l.relocations.at(next).type == prx::kRelocHi16) {
         ++next;
       }
       setRelocationType(l, next, prx::kRelocMips32);
     },
     "not completed by a LO16"},
    {"FpuInstruction", [](Layout& l) { l.setImageWord(l.textAddress, 0x46222000); },  // add.d
     "not one the console's CPU runs"},
    {"Mips32MultiplyEncoding", [](Layout& l) { l.setImageWord(l.textAddress, 0x70851002); },
     "not one the console's CPU runs"},  // mul v0,a0,a1 (SPECIAL2)
    {"MissingModuleInfo",
     [](Layout& l) { write32(l.bytes, prx::elf::kHeaderSize + 12, 0); },  // p_paddr = p_vaddr
     "no module info"},
    {"KernelBitCleared",
     [](Layout& l) {
       // Byte 12 of the first program header, which follows the ELF header, is p_paddr. The mask
       // clears its top bit, the kernel bit, and keeps the rest, through which the module info is
       // found.
       const std::uint32_t at = prx::elf::kHeaderSize + 12;
       write32(l.bytes, at, read32(l.bytes, at) & 0x7FFFFFFF);
     },
     "kernel bit"},
    {"NotAPrxType", [](Layout& l) { prx::write16(l.bytes, 16, prx::elf::kTypeExecutable); },
     "not 0xFFA0"},
    {"UnknownNid",
     [](Layout& l) { l.setImageWord(l.imageWord(l.firstImport + 12), 0xDEADBEEF); },
     "does not list"},
    {"UnknownLibrary",
     [](Layout& l) {
       // The entry's first word is the address of the library's name. ThreadManForKernel becomes
       // XhreadManForKernel, with its length unchanged.
       const std::uint32_t name = l.imageWord(l.firstImport);
       l.bytes[l.imageOffset + name] = 'X';
     },
     "lacks"},
    {"BadStubWords",
     [](Layout& l) { l.setImageWord(l.imageWord(l.firstImport + 16) + 4, 0x24020001); },
     "not jr ra; nop"},
    {"BadStubHeaderWord", [](Layout& l) { l.setImageWord(l.firstImport + 4, 0x00090000); },
     "stub header word"},
    {"UserModeLibrary",
     [](Layout& l) {
       // SysMemForKernel (the second import) renamed to the custom firmware's
       // user-mode bridge, with its stub header word.
       const std::uint32_t entry = l.firstImport + prx::kImportEntrySize;
       // KUBridge and its terminator take 9 bytes and fit in the 16 of SysMemForKernel, so the
       // data after the name is untouched.
       const std::string bridge = "KUBridge";
       const std::uint32_t name = l.imageWord(entry);
       std::copy(bridge.c_str(), bridge.c_str() + bridge.size() + 1,
                 l.bytes.begin() + l.imageOffset + name);
       // The header word changes along with the name, so that the entry is consistent in itself
       // and the library's mode is what remains to report.
       l.setImageWord(entry + 4, 0x40090000);
     },
     "a user-mode syscall library"},
    {"KernelLibraryInAUserModule",
     [](Layout& l) {
       // A user module (no kernel bit in the attribute or in p_paddr) with
       // the test module's kernel imports.
       const std::uint32_t at = prx::elf::kHeaderSize + 12;
       write32(l.bytes, at, read32(l.bytes, at) & 0x7FFFFFFF);
       // This is 0x1007 without its 0x1000 bit. Both kernel marks have to go: clearing p_paddr's
       // alone is the disagreement that KernelBitCleared covers.
       prx::write16(l.bytes, l.imageOffset + l.moduleInfo + prx::kModuleInfoAttribute, 0x0007);
     },
     "a kernel library: a user module's stubs are never linked to it"},
    {"ImportEntryLength",
     [](Layout& l) { l.bytes[l.imageOffset + l.firstImport + 8] = 4; }, "expected 5"},
    {"ExportEntryLength",
     [](Layout& l) { l.bytes[l.imageOffset + l.firstExport + 8] = 0; }, "expected 4"},
    {"RelocatedNid",
     [](Layout& l) {
       // Move the relocation of syslib's first address word onto its first NID.
       const std::uint32_t values = l.imageWord(l.firstExport + 12);
       for (const prx_fixture::RelocationEntry& entry : l.relocations) {
         if (entry.site == values + 8) {
           // The first word of a relocation entry is its site, so the entry moves while its type
           // stays.
           write32(l.bytes, entry.fileOffset, values);
         }
       }
     },
     "is relocated"},
    {"UnrelocatedTablePointer",
     [](Layout& l) {
       const std::uint32_t pointer = l.moduleInfo + prx::kModuleInfoStubTop;
       // The loop must go by reference, since the entry's index is worked out from its address
       // within the vector. The edit changes the bytes, not the vector being walked.
       for (const prx_fixture::RelocationEntry& entry : l.relocations) {
         if (entry.site == pointer) {
           setRelocationType(l, static_cast<std::size_t>(&entry - l.relocations.data()),
                             prx::kRelocNone);
         }
       }
     },
     "has no R_MIPS_32 relocation"},
    {"UnrelocatedGp",
     [](Layout& l) {
       // The gp field is another address the loader has to move, so it needs its relocation just
       // as the table pointers do.
       const std::uint32_t gp = l.moduleInfo + prx::kModuleInfoGp;
       for (const prx_fixture::RelocationEntry& entry : l.relocations) {
         if (entry.site == gp) {
           setRelocationType(l, static_cast<std::size_t>(&entry - l.relocations.data()),
                             prx::kRelocNone);
         }
       }
     },
     "has no R_MIPS_32 relocation"},
    {"GpFarPastTheImage",
     [](Layout& l) { l.setImageWord(l.moduleInfo + prx::kModuleInfoGp, 0x00400000); }, "outside the image"},
    {"SdkVersionExport",
     [](Layout& l) {
       // The first syslib NID, that of module_start, is replaced; the entry's counts and addresses
       // stay as they were.
       const std::uint32_t values = l.imageWord(l.firstExport + 12);
       l.setImageWord(values, prx::kNidModuleSdkVersion);
     },
     "module_sdk_version"},
    {"CutShort", [](Layout& l) { l.bytes.resize(l.bytes.size() / 2); }, "outside"},
};

INSTANTIATE_TEST_SUITE_P(Table, PrxCheckerRefuses, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MipsAllowList, KnowsTheConsolesInstructions) {
  struct Case {
    std::uint32_t word;
    const char* name;  // "" when refused
  };
  // Operand bits do not change the name: 0x0000000C and 0x0000054C both end in the six bits 0x0C,
  // which make them syscall, and the second only carries the code 0x15 above them.
  const Case cases[] = {
      {0x00000000, "sll"},     {0x03E00008, "jr"},      {0x0040F809, "jalr"},
      {0x00851021, "addu"},    {0x00850018, "mult"},    {0x0085001B, "divu"},
      {0x3C040000, "lui"},     {0x8C820004, "lw"},      {0xAC820004, "sw"},
      {0x88820003, "lwl"},     {0x50400003, "beql"},    {0x0C000000, "jal"},
      {0x40026000, "mfc0"},    {0x40826000, "mtc0"},    {0xBC940000, "cache"},
      {0x0000000F, "sync"},    {0x0000000C, "syscall"}, {0x0000054C, "syscall"},
      {0x00000034, ""},        // teq: the console's CPU has no traps
      {0x04CC0000, ""},        // teqi
      {0x00221002, ""},        // rotr (MIPS32r2 srl with rs = 1)
      {0x70851002, ""},        // mul (SPECIAL2)
      {0x70A40021, ""},        // clo (SPECIAL2)
      {0x7C041420, ""},        // seb (SPECIAL3)
      {0x46222000, ""},        // add.d
      {0x44820000, ""},        // mtc1
      {0xC4800000, ""},        // lwc1
      {0xD4800000, ""},        // ldc1
      {0xDC820000, ""},        // ld
      {0x6082FFFF, ""},        // daddi
      {0x0085102D, ""},        // daddu
      {0x0085100B, ""},        // movn (MIPS IV)
      {0x48000000, ""},        // COP2 (the vector unit)
      {0x42000018, ""},        // eret
      {0xCC800000, ""},        // pref (MIPS IV)
  };
  for (const Case& c : cases) {
    // A mismatch does not end the loop, so one run reports every wrong row, each with its word in
    // hex.
    EXPECT_EQ(prx::mips::allowedInstruction(c.word), c.name) << prx::hex32(c.word);
  }
}

}  // namespace
