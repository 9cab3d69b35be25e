// The packer's relocations against the linker: the test module linked at
// other bases must be exactly the base-0 image with the PRX's relocations
// applied by the loader's rules, and must differ from it exactly at their sites.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/console/tools/prx_fixture.h"

namespace {

using prx::Bytes;
using prx::read32;
using prx::write32;

std::int32_t signExtend16(std::uint32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// The loader's rules, written independently of the packer: every relocation
// adds the load address; a run of HI16 entries is completed by the next entry,
// whose low half gives the carry.
Bytes applyRelocations(const prx::elf::File& prxFile, Bytes image, std::uint32_t base) {
  const Bytes original = image;
  for (const prx::elf::Section& section : prxFile.sections()) {
    if (section.type != prx::kSectionPrxRelocations) {
      continue;
    }
    const std::vector<prx::elf::Rel> entries = prxFile.relocations(section);
    std::vector<std::uint32_t> pendingHigh;
    for (const prx::elf::Rel& rel : entries) {
      const std::uint32_t site = rel.offset;
      const std::uint32_t word = read32(original, site);
      switch (rel.info & 0xFF) {
        case prx::kRelocMips32:
          write32(image, site, word + base);
          break;
        case prx::kRelocMips26: {
          const std::uint32_t target = ((word & 0x03FFFFFF) << 2) + base;
          write32(image, site, (word & 0xFC000000) | ((target >> 2) & 0x03FFFFFF));
          break;
        }
        case prx::kRelocHi16:
          pendingHigh.push_back(site);
          break;
        case prx::kRelocLo16: {
          const std::int32_t low = signExtend16(word);
          for (std::uint32_t high : pendingHigh) {
            const std::uint32_t highWord = read32(original, high);
            const std::uint32_t full = (highWord << 16) + static_cast<std::uint32_t>(low) + base;
            write32(image, high, (highWord & 0xFFFF0000) | (((full + 0x8000) >> 16) & 0xFFFF));
          }
          pendingHigh.clear();
          const std::uint32_t relocated = static_cast<std::uint32_t>(low) + base;
          write32(image, site, (word & 0xFFFF0000) | (relocated & 0xFFFF));
          break;
        }
        default:
          ADD_FAILURE() << "relocation type " << (rel.info & 0xFF) << " in the PRX";
      }
    }
    EXPECT_TRUE(pendingHigh.empty()) << section.name << " ends in a HI16";
  }
  return image;
}

std::string describe(std::uint32_t address, const prx::elf::File& file) {
  for (const prx::elf::Section& section : file.sections()) {
    if (section.allocated() && address >= section.address &&
        address < section.address + section.size) {
      return section.name + "+" + prx::hex32(address - section.address);
    }
  }
  return prx::hex32(address);
}

class PackerRelocations : public ::testing::Test {
 protected:
  prx::elf::File prx_{prx_fixture::load("test_module.prx")};
  prx::elf::File linked_{prx_fixture::load("test_module.elf")};
  Bytes segment_ = prx_fixture::segmentOf(prx_);

  std::map<std::uint32_t, std::uint32_t> sites() const {
    std::map<std::uint32_t, std::uint32_t> result;
    for (const prx_fixture::RelocationEntry& entry : prx_fixture::relocationEntries(prx_)) {
      result[entry.site] = entry.type;
    }
    return result;
  }
};

TEST_F(PackerRelocations, SegmentIsTheLinkedImage) {
  const prx_fixture::Image image = prx_fixture::imageOf(linked_);
  EXPECT_EQ(image.base, 0u);
  EXPECT_EQ(segment_, image.bytes);
}

TEST_F(PackerRelocations, CoverEveryKindTheModuleUses) {
  std::map<std::uint32_t, int> kinds;
  for (const auto& [site, type] : sites()) {
    ++kinds[type];
  }
  for (std::uint32_t type :
       {prx::kRelocMips32, prx::kRelocMips26, prx::kRelocHi16, prx::kRelocLo16}) {
    EXPECT_GT(kinds[type], 0) << "no relocation of type " << type;
  }
  // One HI16 completing several LO16s (the module reads one global field by
  // field): more LO16 than HI16 entries.
  EXPECT_GT(kinds[prx::kRelocLo16], kinds[prx::kRelocHi16]);
}

TEST_F(PackerRelocations, ReproduceTheLinkerAtOtherBases) {
  const std::map<std::uint32_t, std::uint32_t> relocated = sites();
  for (std::uint32_t base : {prx_fixture::kAlignedBase, prx_fixture::kCarryBase}) {
    SCOPED_TRACE("base " + prx::hex32(base));
    const prx::elf::File other(prx_fixture::load(prx_fixture::linkedAt(base)));
    const prx_fixture::Image expected = prx_fixture::imageOf(other);
    ASSERT_EQ(expected.base, base);
    ASSERT_EQ(expected.bytes.size(), segment_.size());

    const Bytes applied = applyRelocations(prx_, segment_, base);
    int mismatches = 0;
    for (std::uint32_t at = 0; at < applied.size(); at += 4) {
      const std::uint32_t want = read32(expected.bytes, at);
      const std::uint32_t got = read32(applied, at);
      if (want != got && ++mismatches <= 10) {
        ADD_FAILURE() << describe(at, linked_) << ": linker " << prx::hex32(want)
                      << ", relocated " << prx::hex32(got);
      }
    }
    EXPECT_EQ(mismatches, 0);

    // Where the two links differ is where the relocations are; at a 64 KiB
    // aligned base the low halves of addresses stay as they were.
    std::set<std::uint32_t> differing;
    for (std::uint32_t at = 0; at < segment_.size(); at += 4) {
      if (read32(segment_, at) != read32(expected.bytes, at)) {
        differing.insert(at);
      }
    }
    std::set<std::uint32_t> moving;
    for (const auto& [site, type] : relocated) {
      if (!(type == prx::kRelocLo16 && (base & 0xFFFF) == 0)) {
        moving.insert(site);
      }
    }
    EXPECT_EQ(differing, moving);
  }
}

}  // namespace
