// The disc: its files on disc0:, its raw sectors on umd0: and the disc
// driver's volume descriptor.
#include <cstring>

#include "io_fixture.h"
#include "model/kernel/kernel_errors.h"
#include "model/memory/memory.h"

namespace iotest {
namespace {

namespace error = model::error;
using Disc = IoTest;

// Checks a configured disc from two sides: umd0:, where seeks and reads count sectors, and disc0:,
// where they count bytes of files. The sample disc has 17 sectors, with the descriptor in sector
// 16, and a devctl gives the address of a copy of that same sector in console memory. Tests on the
// fixture share its sample disc, while the driver test builds a console per case, because its
// settings must be in the config before the console is constructed.
TEST_F(Disc, SectorSixteenOfTheRawDiscIsTheVolumeDescriptor) {
  const SceUID fd = sceIoOpen("umd0:", platform::kIoReadOnly, 0);
  ASSERT_GT(fd, 0);
  // The buffer holds two sectors of 0xCC, so bytes the read left alone can be told from zeros it
  // wrote.
  std::vector<u8> sector(2 * model::kDiscSectorBytes, 0xCC);
  EXPECT_EQ(sceIoLseek(fd, 16, platform::kIoSeekSet), 16);
  EXPECT_EQ(sceIoRead(fd, sector.data(), 1), 1);  // one sector
  EXPECT_EQ(std::vector<u8>(sector.begin(), sector.begin() + model::kDiscSectorBytes),
            sampleDescriptor());
  EXPECT_EQ(sector[model::kDiscSectorBytes], 0xCC);  // nothing past the sector asked for
  EXPECT_EQ(sceIoRead(fd, sector.data(), 1), 0);     // the disc ends there
  EXPECT_EQ(sceIoLseek(fd, 0, platform::kIoSeekEnd), 17);
  EXPECT_EQ(sceIoLseek(fd, 15, platform::kIoSeekSet), 15);
  EXPECT_EQ(sceIoRead(fd, sector.data(), 2), 2);  // the system area reads as zeros
  EXPECT_EQ(sector[0], 0);
  // The read began at sector 15, so the second sector in the buffer is sector 16, whose first byte
  // is 1.
  EXPECT_EQ(sector[model::kDiscSectorBytes], 1);
  EXPECT_EQ(sceIoClose(fd), 0);

  EXPECT_EQ(sceIoOpen("umd0:", platform::kIoWriteOnly, 0), error::kReadOnly);
  EXPECT_EQ(sceIoOpen("umd0:/file", platform::kIoReadOnly, 0), error::kNoEntry);
}

TEST_F(Disc, DevctlGivesTheAddressOfTheDriversCopyOfTheDescriptor) {
  u32 word = 0;
  EXPECT_EQ(sceIoDevctl("umd0:", model::kDevctlVolumeDescriptor, nullptr, 0, &word, 4), 0);
  ASSERT_NE(word, 0u);
  EXPECT_EQ(word & 0xF0000000, 0x80000000u);  // kernel memory
  // The word is a console address, so it has to be turned into a host pointer before the copy can
  // be compared.
  const u8* copy = console.memory().bytes(word, model::kDiscSectorBytes);
  EXPECT_EQ(std::memcmp(copy + 883, "ABCD-12345", 10), 0);
  // The last byte of the sample is 0x5A, which shows that the copy reaches the end of the sector.
  EXPECT_EQ(copy[model::kDiscSectorBytes - 1], 0x5A);

  EXPECT_EQ(sceIoDevctl("umd0:", 0x01E28036, nullptr, 0, &word, 4), error::kUnsupported);
  EXPECT_EQ(sceIoDevctl("umd0:", model::kDevctlVolumeDescriptor, nullptr, 0, nullptr, 4),
            error::kInvalidArgument);
  // The result is a 4-byte address, so a 2-byte output buffer is refused.
  EXPECT_EQ(sceIoDevctl("umd0:", model::kDevctlVolumeDescriptor, nullptr, 0, &word, 2),
            error::kInvalidArgument);
  EXPECT_EQ(sceIoDevctl("ms0:", model::kDevctlVolumeDescriptor, nullptr, 0, &word, 4),
            error::kUnsupported);
  EXPECT_EQ(sceIoDevctl("cd9:", model::kDevctlVolumeDescriptor, nullptr, 0, &word, 4),
            error::kNoDevice);
}

TEST(DiscDriver, DevctlFailsWhenTheDriverDoesNotKnowTheDescriptorOrThereIsNone) {
  // With false the descriptor is on the disc but the driver does not know it; with true the driver
  // would know it but the disc has none.
  for (const bool knows : {false, true}) {
    model::ConsoleConfig config = sampleConfig();
    config.discDriverKnowsDescriptor = knows;
    if (knows) config.volumeDescriptor.clear();
    model::Console console(config);
    u32 word = 0;
    EXPECT_LT(sceIoDevctl("umd0:", model::kDevctlVolumeDescriptor, nullptr, 0, &word, 4), 0);
    EXPECT_EQ(word, 0u);
    if (!knows) {
      // The sectors can still be read.
      std::vector<u8> sector(model::kDiscSectorBytes);
      const SceUID fd = sceIoOpen("umd0:", platform::kIoReadOnly, 0);
      sceIoLseek(fd, 16, platform::kIoSeekSet);
      EXPECT_EQ(sceIoRead(fd, sector.data(), 1), 1);
      sceIoClose(fd);
    } else {
      // No descriptor: the disc ends before sector 16.
      std::vector<u8> sector(model::kDiscSectorBytes, 0xCC);
      const SceUID fd = sceIoOpen("umd0:", platform::kIoReadOnly, 0);
      sceIoLseek(fd, 16, platform::kIoSeekSet);
      EXPECT_EQ(sceIoRead(fd, sector.data(), 1), 0);
      EXPECT_EQ(sector[0], 0xCC);
      sceIoClose(fd);
    }
  }
}

TEST_F(Disc, FilesAreServedReadOnlyInAnyLetterCase) {
  EXPECT_EQ(readConsole("disc0:/UMD_DATA.BIN"), "ABCD-12345|0001|G");
  EXPECT_EQ(readConsole("disc0:/umd_data.bin"), "ABCD-12345|0001|G");
  EXPECT_EQ(readConsole("disc0:/PSP_GAME/SYSDIR/EBOOT.BIN"), "eboot");

  const SceUID fd = sceIoOpen("disc0:/UMD_DATA.BIN", platform::kIoReadOnly, 0x1ff);
  // One byte more than is read, and zeroed, so the ten characters end as a C string.
  char id[11] = {};
  EXPECT_EQ(sceIoRead(fd, id, 10), 10);
  EXPECT_STREQ(id, "ABCD-12345");
  // On disc0: the end is a byte position: 10 + 1 + 4 + 1 + 1 = 17 characters.
  EXPECT_EQ(sceIoLseek(fd, 0, platform::kIoSeekEnd), 17);
  EXPECT_EQ(sceIoRead(fd, id, 10), 0);
  EXPECT_EQ(sceIoWrite(fd, "x", 1), error::kBadDescriptor);
  sceIoClose(fd);

  // The flags that create or truncate on the memory stick are refused here, whether the name
  // exists or not.
  EXPECT_EQ(sceIoOpen("disc0:/UMD_DATA.BIN", 0x0602, 0x1ff), error::kReadOnly);
  EXPECT_EQ(sceIoOpen("disc0:/NEW.BIN", 0x0602, 0x1ff), error::kReadOnly);
  EXPECT_EQ(sceIoOpen("disc0:/NONE.BIN", platform::kIoReadOnly, 0), error::kNoEntry);
  EXPECT_EQ(sceIoOpen("disc0:/PSP_GAME", platform::kIoReadOnly, 0), error::kIsDirectory);
  EXPECT_EQ(sceIoRemove("disc0:/UMD_DATA.BIN"), error::kReadOnly);
  EXPECT_EQ(sceIoRename("disc0:/UMD_DATA.BIN", "disc0:/X.BIN"), error::kReadOnly);

  platform::IoStat stat{};
  EXPECT_EQ(sceIoGetstat("disc0:/PSP_GAME/PARAM.SFO", &stat), 0);
  EXPECT_EQ(stat.size, 3);
  EXPECT_EQ(stat.mode, model::kStatModeFile | model::kStatModeReadOnly);

  const SceUID folder = sceIoDopen("disc0:/psp_game");
  ASSERT_GT(folder, 0);
  std::vector<std::string> names;
  platform::IoDirent entry{};
  while (sceIoDread(folder, &entry) > 0) names.emplace_back(entry.name);
  sceIoDclose(folder);
  // The config lists files by path and no folders, so SYSDIR appears here just because a file path
  // runs through it.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "PARAM.SFO", "SYSDIR"}));
}

}  // namespace
}  // namespace iotest
