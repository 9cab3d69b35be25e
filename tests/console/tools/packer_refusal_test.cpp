// The packer refuses, with one line naming the reason, every linked module it
// cannot pack so that the loader loads it correctly.
#include <gtest/gtest.h>

#include <functional>

#include "console/tools/prx_checker.h"
#include "console/tools/prx_packer.h"
#include "tests/console/tools/prx_fixture.h"

namespace {

using prx::Bytes;
using prx::read32;
using prx::write32;

// A section header field of the linked test module, by section name.
std::uint32_t sectionHeader(const prx::elf::File& file, const std::string& name) {
  const auto& sections = file.sections();
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].name == name) {
      // The result is the file offset of the header itself; callers add the field's offset within
      // it: 4 for the type, 8 for the flags, 28 for the info word.
      return file.header().sectionHeaderOffset +
             static_cast<std::uint32_t>(i) * prx::elf::kSectionHeaderSize;
    }
  }
  // In a table case this is thrown before the test's try block, so a missing section fails the
  // test and cannot pass for a refusal by the packer.
  throw prx::ToolError("no section " + name);
}

// Cases edit bytes and use file to find the offsets; the test then parses the edited bytes anew.
// file is initialised from bytes, so bytes must stay declared first.
struct Linked {
  Bytes bytes = prx_fixture::load("test_module.elf");
  prx::elf::File file{bytes};

  // The relocation entries of .rel.text, in order.
  std::vector<prx_fixture::RelocationEntry> textRelocations() const {
    std::vector<prx_fixture::RelocationEntry> entries;
    const prx::elf::Section& rel = prx_fixture::section(file, ".rel.text");
    // An entry is 8 bytes: the word with the site, then the info word, whose low byte is the type.
    for (std::uint32_t at = rel.offset; at < rel.offset + rel.size; at += 8) {
      entries.push_back({at, read32(bytes, at), read32(bytes, at + 4) & 0xFF});
    }
    return entries;
  }
  // Keeps the upper 24 bits of the info word, the symbol index: 0x00000506 with type 4 becomes
  // 0x00000504.
  void setType(const prx_fixture::RelocationEntry& entry, std::uint32_t type) {
    write32(bytes, entry.fileOffset + 4, (read32(bytes, entry.fileOffset + 4) & ~0xFFu) | type);
  }
  // Overwrites the name inside the string table, so the lengths must match: a longer one would run
  // past the old name's end, a shorter one would keep the old tail. Another section whose name
  // shares these bytes is renamed with it.
  void renameSection(const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    const prx::elf::Section& names = file.sections().at(file.header().sectionNameIndex);
    const prx::elf::Section& target = prx_fixture::section(file, from);
    std::copy(to.begin(), to.end(), bytes.begin() + names.offset + target.nameOffset);
  }
};

TEST(Packer, PacksTheTestModuleAsTheBuildDid) {
  const prx::elf::File linked(prx_fixture::load("test_module.elf"));
  EXPECT_EQ(prx::packModule(linked), prx_fixture::load("test_module.prx"));
}

// expected is a fragment of the message. name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct RefusalCase {
  const char* name;
  std::function<void(Linked&)> breakIt;
  const char* expected;
};

class PackerRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PackerRefuses, BrokenInput) {
  Linked linked;
  GetParam().breakIt(linked);
  try {
    // Parsing happens inside the try block, so a ToolError from the parser counts as a refusal
    // too. If packing succeeds, the checker's problem count goes into the failure text.
    const Bytes packed = prx::packModule(prx::elf::File(linked.bytes));
    FAIL() << "packed; the checker says " << prx::checkPrx(packed).problems.size()
           << " problems";
  } catch (const prx::ToolError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
  }
}

const RefusalCase kRefusals[] = {
    {"GpRelativeAccess",
     [](Linked& l) { l.setType(l.textRelocations().at(0), prx::kRelocGpRel16); }, "gp-relative"},
    {"GotAccess", [](Linked& l) { l.setType(l.textRelocations().at(0), prx::kRelocGot16); },
     "GOT access"},
    {"UnsupportedRelocation",
     [](Linked& l) { l.setType(l.textRelocations().at(0), prx::kRelocRel32); },
     "not one the console's loader accepts"},
    {"LowHalfMissing",
     [](Linked& l) {
       const auto entries = l.textRelocations();
       // Retypes the first LO16 that directly follows a HI16, so that HI16 loses its completion.
       // The bound i + 1 keeps entries[i + 1] inside the list, also when it is empty.
       for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
         if (entries[i].type == prx::kRelocHi16 && entries[i + 1].type == prx::kRelocLo16) {
           l.setType(entries[i + 1], prx::kRelocMips32);
           return;
         }
       }
     },
     "not followed by its LO16"},
    {"MissingModuleInfo",
     [](Linked& l) { l.renameSection(".rodata.sceModuleInfo", ".rodata.sceModuleInfX"); },
     "no module info"},
    {"SmallData", [](Linked& l) { l.renameSection(".rodata", ".sdata."); }, "small data"},
    // Found by elf_pack_fuzz: each was packed, then refused by the checker.
    {"RelocatedTwice",
     [](Linked& l) {
       const auto entries = l.textRelocations();
       // Entry 1 becomes a copy of entry 0, all 8 bytes, so two entries name the same site.
       for (std::uint32_t i = 0; i < 8; ++i) l.bytes[entries[1].fileOffset + i] = l.bytes[entries[0].fileOffset + i];
     },
     "already relocated"},
    {"OnlyDebugSectionsRelocated",
     [](Linked& l) {
       std::uint32_t names = 0;
       for (std::uint32_t i = 0; i < l.file.sections().size(); ++i) {
         if (l.file.sections()[i].name == ".shstrtab") names = i;
       }
       for (const prx::elf::Section& section : l.file.sections()) {
         // The info word of a relocation section names the section it applies to. Pointed at the
         // name table, which is not loaded, it leaves no relocation for loaded code or data.
         if (section.type == prx::elf::kSectionRel) write32(l.bytes, sectionHeader(l.file, section.name) + 28, names);
       }
     },
     "link it with -q"},
    {"UnprintableModuleName",
     [](Linked& l) {
       const prx::elf::Section& info = prx_fixture::section(l.file, ".rodata.sceModuleInfo");
       l.bytes[info.offset + 4 + 1] = 0x07;  // the name follows the attribute and version words
     },
     "unprintable byte"},
    {"NoRelocations",
     [](Linked& l) {
       // With the type changed, the entries stay in the file but no section presents them as
       // relocations.
       for (const prx::elf::Section& section : l.file.sections()) {
         if (section.type == prx::elf::kSectionRel) {
           write32(l.bytes, sectionHeader(l.file, section.name) + 4, prx::elf::kSectionProgBits);
         }
       }
     },
     "link it with -q"},
    {"AllocatedAbiFlags",
     [](Linked& l) { write32(l.bytes, sectionHeader(l.file, ".rodata") + 4, 0x7000002A); },
     "must discard it"},
    {"NotLinked", [](Linked& l) { prx::write16(l.bytes, 16, prx::elf::kTypeRelocatable); },
     "not a linked module"},
    {"AlreadyPacked", [](Linked& l) { prx::write16(l.bytes, 16, prx::kElfTypePrx); },
     "already a PRX"},
    {"WritableCode",
     [](Linked& l) {
       write32(l.bytes, sectionHeader(l.file, ".text") + 8, 0x7);  // WAX
     },
     "flags"},
};

INSTANTIATE_TEST_SUITE_P(Table, PackerRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Packer, RefusesAModuleLinkedAwayFromZero) {
  const prx::elf::File linked(prx_fixture::load(prx_fixture::linkedAt(prx_fixture::kAlignedBase)));
  EXPECT_THROW(
      {
        try {
          prx::packModule(linked);
        } catch (const prx::ToolError& error) {
          EXPECT_NE(std::string(error.what()).find("link the module at base 0"),
                    std::string::npos)
              << error.what();
          // Thrown on so that EXPECT_THROW still sees it: the handler checks the text, the macro
          // the type.
          throw;
        }
      },
      prx::ToolError);
}

}  // namespace
