// The memory stick as module code sees it: FAT names on a host folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "io_fixture.h"
#include "model/kernel/kernel_errors.h"
#include "model/memory/memory.h"

namespace iotest {
namespace {

namespace error = model::error;
using MemoryStick = IoTest;

// Runs the sceIo calls against a memory stick kept in a host folder and checks both the returned
// codes and what is left on the host. The first two tests build their own consoles to see who owns
// the folder: one the console made goes away with it, a configured one stays. The others use the
// fixture's fresh stick, often preparing a file on the host side, reaching it through the console
// and then reading it back from the host. Several end by checking that no descriptor is left open.
TEST(MemoryStickFolder, FreshFolderHasTheStandardFoldersAndGoesAwayWithTheConsole) {
  fs::path root;
  {
    // No folder is configured, so the console makes its own and fills in the standard folders.
    model::ConsoleConfig config;
    model::Console console(config);
    root = console.io().memoryStickRoot();
    EXPECT_TRUE(fs::is_directory(root / "PSP" / "GAME"));
    EXPECT_TRUE(fs::is_directory(root / "PSP" / "SAVEDATA"));
    EXPECT_TRUE(fs::is_directory(root / "seplugins"));
  }
  EXPECT_FALSE(fs::exists(root));
}

TEST(MemoryStickFolder, AConfiguredFolderIsUsedAsItIsAndKept) {
  // The process id keeps test runs in parallel processes from sharing the folder.
  const fs::path folder = fs::temp_directory_path() / ("ambervale-io-test-" + std::to_string(getpid()));
  fs::create_directories(folder);
  {
    model::ConsoleConfig config;
    config.memoryStick = folder;
    model::Console console(config);
    EXPECT_EQ(console.io().memoryStickRoot(), folder);
    EXPECT_FALSE(fs::exists(folder / "PSP"));
    const SceUID fd = sceIoOpen("ms0:/kept.txt", 0x0602, 0777);
    ASSERT_GT(fd, 0);
    sceIoClose(fd);
  }
  // The inner scope has destroyed the console by now, so this shows that its destructor leaves a
  // configured folder in place.
  EXPECT_TRUE(fs::exists(folder / "kept.txt"));
  fs::remove_all(folder);
}

// Names are found whatever their letter case, on both device names.
TEST_F(MemoryStick, PathsMapToHostFilesWithoutRegardToCase) {
  writeHost("PSP/SAVESTATE/ABCD12345_u.bin", "state");
  const char* spellings[] = {
      "ms0:/PSP/SAVESTATE/ABCD12345_u.bin",
      "ms0:/psp/savestate/abcd12345_U.BIN",
      "fatms0:/PSP/SAVESTATE/ABCD12345_u.bin",
      "ms0:PSP/SAVESTATE/ABCD12345_u.bin",
      "ms0://PSP/./SAVESTATE/../SAVESTATE/ABCD12345_u.bin",
  };
  // Repeated slashes, a missing first slash, "." and ".." all resolve to the same file: in the
  // last spelling ".." leaves SAVESTATE and the next part enters it again.
  for (const char* path : spellings) EXPECT_EQ(readConsole(path), "state") << path;
  EXPECT_EQ(io().hostPathOf("ms0:/psp/SaveState/abcd12345_u.BIN"),
            root() / "PSP/SAVESTATE/ABCD12345_u.bin");
}

TEST_F(MemoryStick, CreatedNamesKeepTheirCaseAndTheExactSpellingWins) {
  ASSERT_EQ(writeConsole("ms0:/seplugins/New.INI", "x"), 1);
  EXPECT_TRUE(fs::exists(root() / "seplugins" / "New.INI"));
  // Writing under another spelling reaches the same file, not a second one.
  ASSERT_EQ(writeConsole("ms0:/SEPLUGINS/new.ini", "yy"), 2);
  EXPECT_EQ(readHost("seplugins/New.INI"), "yy");
  // Needs a host file system that tells letter case apart; there, a second folder would show up
  // under this spelling.
  EXPECT_FALSE(fs::exists(root() / "SEPLUGINS"));

  // Two host names that differ only in case (only a test can make them).
  writeHost("twin.txt", "lower");
  writeHost("TWIN.txt", "upper");
  EXPECT_EQ(readConsole("ms0:/twin.txt"), "lower");
  EXPECT_EQ(readConsole("ms0:/TWIN.txt"), "upper");
  // Neither name matches exactly, so the order decides: "T" is 0x54 and "t" is 0x74, which puts
  // TWIN.txt first.
  EXPECT_EQ(readConsole("ms0:/Twin.TXT"), "upper");  // first in byte order
}

TEST_F(MemoryStick, BadPathsAreRefusedWithoutReachingOutsideTheFolder) {
  // The file exists in the root, so the refusal of "/../inside.txt" comes from the path and not
  // from a missing file.
  writeHost("inside.txt", "in");
  struct Case {
    const char* path;
    s32 result;
  };
  const Case cases[] = {
      {"ms0:/../inside.txt", error::kNoEntry},  // the root has no parent
      {"ms0:/PSP/../../etc/passwd", error::kNoEntry},
      {"ms0:/a*b.txt", error::kInvalidName},
      {"ms0:/a\\b.txt", error::kInvalidName},
      {"ms0:/x:y", error::kInvalidName},
      {"host0:/inside.txt", error::kNoDevice},
      {"MS0:/inside.txt", error::kNoDevice},  // device names are exact
      {"inside.txt", error::kNoDevice},
      {"ms0:/missing/inside.txt", error::kNoEntry},
      {"ms0:/inside.txt/deeper", error::kNotDirectory},
      {"ms0:/PSP", error::kIsDirectory},
      {"ms0:", error::kIsDirectory},
  };
  for (const Case& c : cases) {
    // Opening with the create flag makes the check stricter: a missing parent folder is still an
    // error and is not created on the way.
    EXPECT_EQ(sceIoOpen(c.path, platform::kIoReadOnly | platform::kIoCreate, 0777), c.result)
        << c.path;
  }
  EXPECT_EQ(sceIoOpen(nullptr, platform::kIoReadOnly, 0), error::kInvalidArgument);
  EXPECT_EQ(sceIoOpen(("ms0:/" + std::string(300, 'n')).c_str(), 0x0602, 0), error::kNameTooLong);
  EXPECT_TRUE(io().openDescriptors().empty());
}

TEST_F(MemoryStick, HostLinksAreRefused) {
  const fs::path outside = fs::temp_directory_path() / ("ambervale-io-outside-" + std::to_string(getpid()));
  // The target really exists, so the opens below fail because of the link and not because nothing
  // is there.
  std::ofstream(outside) << "secret";
  fs::create_symlink(outside, root() / "link.txt");
  EXPECT_EQ(sceIoOpen("ms0:/link.txt", platform::kIoReadOnly, 0), error::kAccess);
  // These flags truncate, so following the link would empty a file outside the stick's folder.
  EXPECT_EQ(sceIoOpen("ms0:/link.txt", 0x0602, 0), error::kAccess);
  fs::remove(outside);
}

TEST_F(MemoryStick, CreateTruncateAndAppend) {
  // Without the create flag a missing file is an error.
  EXPECT_EQ(sceIoOpen("ms0:/f.bin", platform::kIoWriteOnly, 0777), error::kNoEntry);
  EXPECT_EQ(writeConsole("ms0:/f.bin", "hello"), 5);
  EXPECT_EQ(writeConsole("ms0:/f.bin", "abc"), 3);  // 0x602 truncates
  EXPECT_EQ(readHost("f.bin"), "abc");
  EXPECT_EQ(writeConsole("ms0:/f.bin", "de", platform::kIoWriteOnly | platform::kIoAppend), 2);
  EXPECT_EQ(readHost("f.bin"), "abcde");
  // Without truncation a write overwrites from the start and keeps the rest.
  EXPECT_EQ(writeConsole("ms0:/f.bin", "X", platform::kIoWriteOnly), 1);
  // One byte was written at position 0, so "abcde" becomes "Xbcde".
  EXPECT_EQ(readHost("f.bin"), "Xbcde");
  EXPECT_EQ(sceIoOpen("ms0:/f.bin", 0x0A02, 0777), error::kExists);  // exclusive create
  // Unlike POSIX, where O_RDONLY is 0, flags of zero do not open a file for reading.
  EXPECT_EQ(sceIoOpen("ms0:/f.bin", 0, 0777), error::kInvalidArgument);
}

TEST_F(MemoryStick, ReadsComeBackShortAtTheEndAndSeeksReportPositions) {
  writeHost("ten.bin", "0123456789");
  const SceUID fd = sceIoOpen("ms0:/ten.bin", platform::kIoReadOnly, 0);
  ASSERT_GE(fd, model::kFirstDescriptor);
  char buffer[32] = {};
  EXPECT_EQ(sceIoRead(fd, buffer, 4), 4);
  // Four of the ten bytes are already read, so a request for 32 returns the remaining 6. The next
  // read returns 0, which marks the end and is not an error.
  EXPECT_EQ(sceIoRead(fd, buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(sceIoRead(fd, buffer, sizeof buffer), 0);
  EXPECT_EQ(sceIoLseek(fd, 0, platform::kIoSeekEnd), 10);
  // The position was 10 after the seek to the end, and 10 - 3 = 7.
  EXPECT_EQ(sceIoLseek(fd, -3, platform::kIoSeekCur), 7);
  EXPECT_EQ(sceIoLseek(fd, 2, platform::kIoSeekSet), 2);
  EXPECT_EQ(sceIoLseek(fd, -3, platform::kIoSeekSet), error::kInvalidArgument);
  EXPECT_EQ(sceIoLseek(fd, 0, 7), error::kInvalidArgument);
  // Reading "234" from position 2 also shows that the two refused seeks did not move the position.
  EXPECT_EQ(sceIoRead(fd, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "234");
  EXPECT_EQ(sceIoWrite(fd, "x", 1), error::kBadDescriptor);  // opened read-only
  EXPECT_EQ(sceIoRead(fd, nullptr, 1), error::kBadAddress);
  EXPECT_EQ(sceIoClose(fd), 0);

  const SceUID out = sceIoOpen("ms0:/ten.bin", platform::kIoWriteOnly, 0);
  EXPECT_EQ(sceIoRead(out, buffer, 1), error::kBadDescriptor);  // opened write-only
  sceIoClose(out);
}

// The engine writes and reads the whole image with one call each, straight
// from and into the upper memory.
TEST_F(MemoryStick, LargeTransfersGoStraightThroughSimulatedMemory) {
  // The odd tail makes the size no multiple of 4096 (12345 = 3 * 4096 + 57), so a transfer that
  // handles whole blocks alone would be noticed.
  constexpr u32 kImage = 20 * 1024 * 1024 + 12345;
  u8* image = console.memory().bytes(0x8a000000, kImage);
  // Marks the first byte of each 4096-byte block with the block's number, modulo 256, so block 7
  // holds 7.
  for (u32 i = 0; i < kImage; i += 4096) image[i] = static_cast<u8>(i >> 12);
  image[kImage - 1] = 0xEE;
  fs::create_directories(root() / "PSP/SAVESTATE");

  SceUID fd = sceIoOpen("ms0:/PSP/SAVESTATE/big.bin", 0x0602, 0x1ff);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(sceIoWrite(fd, image, kImage), static_cast<s32>(kImage));
  sceIoClose(fd);
  EXPECT_EQ(fs::file_size(root() / "PSP/SAVESTATE/big.bin"), kImage);

  // Clears the marks so that the values checked below must come from the file.
  std::memset(image, 0, kImage);
  fd = sceIoOpen("ms0:/PSP/SAVESTATE/big.bin", platform::kIoReadOnly, 0);
  // Asks for 25,165,824 bytes, more than the file's 20,983,865, and expects the file's size as the
  // result.
  EXPECT_EQ(sceIoRead(fd, image, 0x01800000), static_cast<s32>(kImage));
  sceIoClose(fd);
  EXPECT_EQ(image[4096 * 7], 7);
  EXPECT_EQ(image[kImage - 1], 0xEE);
}

TEST_F(MemoryStick, RenameRefusesAnExistingTargetAsTheMemoryStickDoes) {
  writeHost("a.bin", "A");
  writeHost("b.bin", "B");
  EXPECT_EQ(sceIoRename("ms0:/a.bin", "ms0:/b.bin"), error::kExists);
  // The target is looked up without regard to case, so B.BIN counts as the existing b.bin.
  EXPECT_EQ(sceIoRename("ms0:/a.bin", "ms0:/B.BIN"), error::kExists);
  EXPECT_EQ(readHost("a.bin"), "A");
  EXPECT_EQ(readHost("b.bin"), "B");

  EXPECT_EQ(sceIoRename("ms0:/a.bin", "ms0:/seplugins/c.bin"), 0);
  EXPECT_EQ(readHost("seplugins/c.bin"), "A");
  EXPECT_FALSE(fs::exists(root() / "a.bin"));
  // A change of letter case only is a rename of the same entry.
  EXPECT_EQ(sceIoRename("ms0:/seplugins/c.bin", "ms0:/seplugins/C.BIN"), 0);
  EXPECT_TRUE(fs::exists(root() / "seplugins/C.BIN"));
  // The alias is the same storage; the disc is not.
  EXPECT_EQ(sceIoRename("fatms0:/b.bin", "ms0:/d.bin"), 0);
  // Moving between devices is reported as such, not as a write to a read-only disc.
  EXPECT_EQ(sceIoRename("ms0:/d.bin", "disc0:/d.bin"), error::kCrossDevice);
  EXPECT_EQ(sceIoRename("ms0:/missing.bin", "ms0:/e.bin"), error::kNoEntry);
  EXPECT_EQ(sceIoRename("ms0:/d.bin", "ms0:/nofolder/e.bin"), error::kNoEntry);
  // A folder cannot be moved to a place inside itself.
  EXPECT_EQ(sceIoRename("ms0:/PSP", "ms0:/PSP/GAME/PSP"), error::kInvalidArgument);
  EXPECT_EQ(sceIoRename(nullptr, "ms0:/x"), error::kInvalidArgument);
}

// The menu's exchange of two slots: three renames, none checked.
TEST_F(MemoryStick, SlotExchangeWithOneSideEmptyMovesTheFile) {
  writeHost("S/G_d.bin", "two");
  // Rename refuses an existing target, so each step must first free the name the next one needs.
  // Here G_d.bin becomes free; the second rename finds no source and changes nothing; the third
  // puts the file under G_l.bin.
  sceIoRename("ms0:/S/G_d.bin", "ms0:/S/statestmp_0.bin");
  sceIoRename("ms0:/S/G_l.bin", "ms0:/S/G_d.bin");  // slot 3 is empty: fails
  sceIoRename("ms0:/S/statestmp_0.bin", "ms0:/S/G_l.bin");
  EXPECT_FALSE(fs::exists(root() / "S/G_d.bin"));
  EXPECT_EQ(readHost("S/G_l.bin"), "two");
  EXPECT_FALSE(fs::exists(root() / "S/statestmp_0.bin"));
}

TEST_F(MemoryStick, RemoveAndMkdir) {
  writeHost("gone.bin", "x");
  EXPECT_EQ(sceIoRemove("ms0:/GONE.bin"), 0);
  EXPECT_FALSE(fs::exists(root() / "gone.bin"));
  EXPECT_EQ(sceIoRemove("ms0:/gone.bin"), error::kNoEntry);
  // Remove is for files; a folder is refused and not deleted.
  EXPECT_EQ(sceIoRemove("ms0:/PSP"), error::kIsDirectory);

  EXPECT_EQ(sceIoMkdir("ms0:/PSP/SAVESTATE", 0777), 0);
  EXPECT_TRUE(fs::is_directory(root() / "PSP/SAVESTATE"));
  // The other spelling finds the folder made above, so no twin differing in case is created.
  EXPECT_EQ(sceIoMkdir("ms0:/psp/savestate", 0777), error::kExists);
  EXPECT_EQ(sceIoMkdir("ms0:/none/SAVESTATE", 0777), error::kNoEntry);  // not recursive
  EXPECT_EQ(sceIoMkdir("disc0:/NEW", 0777), error::kReadOnly);
}

TEST_F(MemoryStick, ListingGivesDotEntriesInFoldersButNotInTheRoot) {
  writeHost("S/b.bin", "12345");
  writeHost("S/A.bmp", "1");
  fs::create_directories(root() / "S/sub");
  // Turns a listing into strings that can be compared: "name/" for a folder, "name:size" for a
  // file, or a single "<code>" when the folder cannot be opened.
  auto list = [](const char* path) {
    std::vector<std::string> names;
    const SceUID fd = sceIoDopen(path);
    if (fd <= 0) return std::vector<std::string>{"<" + std::to_string(fd) + ">"};
    platform::IoDirent entry{};
    while (sceIoDread(fd, &entry) > 0) {
      const bool folder = (entry.stat.mode & model::kStatModeDirectory) != 0;
      names.push_back(std::string(entry.name) + (folder ? "/" : ":" + std::to_string(entry.stat.size)));
    }
    // Reading again after the last entry must keep returning 0.
    EXPECT_EQ(sceIoDread(fd, &entry), 0);
    EXPECT_EQ(sceIoDclose(fd), 0);
    return names;
  };
  // b.bin was written before A.bmp, so the listing is ordered by name and not by creation.
  EXPECT_EQ(list("ms0:/s"), (std::vector<std::string>{"./", "../", "A.bmp:1", "b.bin:5", "sub/"}));
  EXPECT_EQ(list("ms0:/"), (std::vector<std::string>{"PSP/", "S/", "seplugins/"}));
  EXPECT_EQ(list("ms0:/S/b.bin"), (std::vector<std::string>{"<" + std::to_string(error::kNotDirectory) + ">"}));
  EXPECT_EQ(list("ms0:/T"), (std::vector<std::string>{"<" + std::to_string(error::kNoEntry) + ">"}));
  EXPECT_TRUE(io().openDescriptors().empty());
}

}  // namespace
}  // namespace iotest
