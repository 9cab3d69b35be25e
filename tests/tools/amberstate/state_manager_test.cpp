// amberstate as a player's state manager: the command line itself, the pack
// and extract round trip, and the commands over a SAVESTATE folder (list,
// sheet, backup, restore).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "stick/state_checksum.h"
#include "tools/amberstate/slot_archive.h"
#include "tests/tools/amberstate/tool_test_support.h"
#include "tools/amberstate/state_tool.h"

namespace {

namespace fs = std::filesystem;
using namespace amberstate_test;

// A 24-bit BMP of one colour, rows bottom-up as the menu writes them.
Bytes bmp(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Each row is padded with zero bytes to a multiple of four: a width of 121 has 363 bytes of
  // pixels and a stride of 364, and a width of 2 has 6 and 8.
  const std::uint32_t stride = (width * 3 + 3) & ~3u;
  // 54 is the 14-byte file header plus the 40-byte info header. Filling with zeros leaves the
  // fields not set below, such as the compression, at 0, which means plain uncompressed pixels.
  Bytes out(54 + stride * height, 0);
  out[0] = 'B';
  out[1] = 'M';
  setWord(out, 2, static_cast<std::uint32_t>(out.size()));
  setWord(out, 10, 54);
  setWord(out, 14, 40);
  setWord(out, 18, width);
  setWord(out, 22, height);
  // Planes and bits per pixel are 16-bit fields, so only their low bytes are set. setWord here
  // would write over the field next to them.
  out[26] = 1;
  out[28] = 24;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &out[54 + y * stride + x * 3];
      // BMP keeps a pixel as blue, green, red, so the arguments go in backwards.
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
  return out;
}

// The dumps and the finished state are built once and shared by all the tests, which only read
// them. The tests also share one scratch folder, so each needs its own names in it: a file such as
// never.bin that is expected not to exist must not be written by another test.
class StateManager : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps two runs on one machine out of each other's folder. The remove_all that
    // follows clears what an earlier process with the same id may have left.
    root_ = fs::temp_directory_path() / ("amberstate_manager_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Memory that compresses a little, so that the file is a few hundred KB.
    main_ = new Bytes(ambervale::kBlock1SourceBytes, 0);
    upper_ = new Bytes(ambervale::kBlock2SourceBytes, 0);
    // The seed is fixed, so every run gets the same memory and a failure can be repeated.
    std::uint32_t seed = 7;
    // Only every 97th byte gets a pseudo-random value and the rest stay zero. The top byte of the
    // generator is taken because the low bits of such a generator repeat after short periods.
    for (std::size_t i = 0; i < main_->size(); i += 97) {
      seed = seed * 1664525u + 1013904223u;
      (*main_)[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    (*upper_)[12345] = 0x5a;
    writeBytes(root_ / "main.bin", *main_);
    writeBytes(root_ / "upper.bin", *upper_);
    // A template with the saved moment of a console: kernel addresses.
    const Result bare = runTool({"pack", path("main.bin"), path("upper.bin"), path("bare.bin")});
    ASSERT_EQ(bare.code, 0) << bare.err;
    // The file packed without a template becomes the template: four words are patched straight
    // into its bytes. Packing the same dumps a second time with it gives the state that the tests
    // expect to load.
    Bytes context = readBytes(root_ / "bare.bin");
    setWord(context, 0x1c, 0x880fe000);
    setWord(context, 0x20, 0x88012340);
    setWord(context, 0x24, 0x88054328);
    setWord(context, 0xfc, 0x880a3f00);
    writeBytes(root_ / "template.bin", context);
    const Result packed =
        runTool({"pack", path("main.bin"), path("upper.bin"), path("state.bin"), path("template.bin")});
    ASSERT_EQ(packed.code, 0) << packed.err;
    // This is the reference copy: playedFolder writes it out under several names, the list test
    // takes its expected sizes from it, and the round trip must reproduce it byte for byte.
    state_ = new Bytes(readBytes(root_ / "state.bin"));
  }
  // Deleting a null pointer does nothing, so this also works when an assertion ended the setup
  // before state_ was made.
  static void TearDownTestSuite() {
    fs::remove_all(root_);
    delete main_;
    delete upper_;
    delete state_;
  }
  static std::string path(const std::string& name) { return (root_ / name).string(); }

  // A SAVESTATE folder as a player's stick has it after some play.
  static fs::path playedFolder(const std::string& name) {
    // Each test passes its own folder name, and the folder is rebuilt from nothing, so what one
    // test changes or deletes is not seen by another.
    const fs::path folder = root_ / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The suffix selects the slot, as the list test spells out: u is slot 1 UP, d is slot 2 DOWN,
    // x is slot 6 CROSS and s is slot 9 START, while the digit 1 marks the previous generation of
    // slot 1.
    writeBytes(folder / "ULUS10041_u.bin", *state_);
    // The three screenshots are red, green and blue, so the sheet test can tell from one pixel
    // which picture landed in which tile.
    writeBytes(folder / "ULUS10041_u.bmp", bmp(480, 272, 200, 20, 20));
    writeBytes(folder / "ULUS10041_1.bin", *state_);  // slot 1's previous generation
    writeBytes(folder / "ULUS10041_1.bmp", bmp(480, 272, 20, 200, 20));
    // Half a state and no picture beside it: one file serves both the "cut short" and the "no
    // picture" expectations.
    writeBytes(folder / "ULUS10041_d.bin", Bytes(state_->begin(), state_->begin() + state_->size() / 2));
    writeBytes(folder / "ULUS10041_x.bin", bmp(4, 4, 1, 2, 3));  // a picture under a state's name
    writeBytes(folder / "globalstate_s.bin", *state_);
    writeBytes(folder / "globalstate_s.bmp", bmp(121, 69, 20, 20, 200));  // a picture of another size
    // This is neither a state nor a picture of a slot. The list must name it on its last line, and
    // a backup must leave it out.
    writeBytes(folder / "ULUS10041_u.new", {1, 2, 3});
    return folder;
  }

  // googletest makes a new fixture object for every test, so what the suite shares has to be
  // static. Being inline, these members need no definition outside the class.
  static inline fs::path root_;
  static inline Bytes* main_ = nullptr;
  static inline Bytes* upper_ = nullptr;
  static inline Bytes* state_ = nullptr;
};

TEST_F(StateManager, HelpGoesToStdoutAndAnythingElseIsOneLine) {
  const Result help = runTool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  // The two leading spaces are part of the expected text, so a command's name has to stand at the
  // start of the indented column and not merely occur in some description.
  for (const char* line : {"usage: amberstate COMMAND", "  info FILE", "  list DIR", "  sheet DIR OUT.png",
                           "  backup DIR GAME ARCHIVE", "  restore ARCHIVE DIR", "  pack MAIN UPPER OUT [TEMPLATE]",
                           "--version"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line << " in\n" << help.out;
  }
  // From here the built program itself is run through the shell, with its two streams in separate
  // files. That covers the way from the process's arguments to run(), which the in-process calls
  // skip.
  const std::string binary = AMBERSTATE_BINARY;
  EXPECT_EQ(std::system((binary + " --help >" + path("help.txt") + " 2>" + path("help.err")).c_str()), 0);
  // The real program must print the very bytes that the in-process call returned.
  EXPECT_EQ(readBytes(root_ / "help.txt"), Bytes(help.out.begin(), help.out.end()));
  EXPECT_TRUE(readBytes(root_ / "help.err").empty());
  EXPECT_EQ(std::system((binary + " --version >" + path("version.txt")).c_str()), 0);
  EXPECT_EQ(readBytes(root_ / "version.txt").rbegin()[0], '\n');
}

// Dumps -> file -> dumps: without a template the file says it will not load
// and unpacks all the same; with one it loads.
TEST_F(StateManager, PackAndExtractRoundTrip) {
  const Result bare = runTool({"pack", path("main.bin"), path("upper.bin"), path("round.bin")});
  ASSERT_EQ(bare.code, 0) << bare.err;
  EXPECT_NE(bare.out.find("note: it will not load on a console: it holds no saved moment"), std::string::npos)
      << bare.out;
  const Result extracted = runTool({"extract", path("round.bin"), path("round")});
  ASSERT_EQ(extracted.code, 0) << extracted.err;
  EXPECT_NE(extracted.out.find("would not load on a console: saved argument"), std::string::npos) << extracted.out;
  // The buffers are compared inside EXPECT_TRUE, so a mismatch does not make googletest print the
  // contents of both.
  EXPECT_TRUE(readBytes(root_ / "round" / "main.bin") == *main_);
  EXPECT_TRUE(readBytes(root_ / "round" / "upper.bin") == *upper_);
  // The same file gets two answers: info describes it and succeeds although it would not load,
  // while verify turns "would not load" into exit code 1.
  EXPECT_EQ(runTool({"info", path("round.bin")}).code, 0);
  EXPECT_EQ(runTool({"verify", path("round.bin")}).code, 1);

  // Again from the unpacked dumps, the moment from the template: it loads.
  const Result again = runTool({"pack", (root_ / "round" / "main.bin").string(), (root_ / "round" / "upper.bin").string(),
                                path("again.bin"), path("template.bin")});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out.find("note:"), std::string::npos) << again.out;
  EXPECT_EQ(runTool({"verify", path("again.bin")}).code, 0);
  // The same memory and the same saved moment must give an identical file, so pack may not put
  // anything into it that changes from run to run, such as a time.
  EXPECT_TRUE(readBytes(root_ / "again.bin") == *state_);
  // A template that is no state is refused in so many words.
  writeBytes(root_ / "picture.bmp", bmp(8, 8, 1, 2, 3));
  const Result picture =
      runTool({"pack", path("main.bin"), path("upper.bin"), path("never.bin"), path("picture.bmp")});
  EXPECT_EQ(picture.code, 1);
  EXPECT_NE(picture.err.find("not a state file (it starts like a BMP picture): no saved moment to take"),
            std::string::npos)
      << picture.err;
  // The refusal has to come before the output is created, not after a partial file is left behind.
  EXPECT_FALSE(fs::exists(root_ / "never.bin"));
}

TEST_F(StateManager, ListShowsEveryGameAndSlot) {
  const fs::path folder = playedFolder("list");
  const Result r = runTool({"list", folder.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Gives the first line that contains the text, or an empty string when there is none. Searching
  // the empty string then fails the expectation, where dereferencing end() would be undefined.
  auto lineWith = [&](const std::string& part) {
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(part) != std::string::npos; });
    return at == lines.end() ? std::string() : *at;
  };
  // Gives the index of the first matching line, or the number of lines when nothing matches, so
  // that the order of two lines can be compared.
  auto lineNumber = [&](const std::string& part) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.find(part) != std::string::npos; }) -
           lines.begin();
  };
  const std::string size = amberstate::withThousands(state_->size()) + " bytes";
  EXPECT_EQ(lines.front(), "ULUS10041");
  EXPECT_NE(lineWith("slot 1  UP").find(size + "  loads; made before origin records"), std::string::npos) << r.out;
  // The previous generation has to stand directly below its own slot, so its index is exactly one
  // more.
  EXPECT_EQ(lineNumber("  previous"), lineNumber("slot 1  UP") + 1) << r.out;
  EXPECT_NE(lineWith("  previous").find(size + "  loads"), std::string::npos) << r.out;
  EXPECT_NE(lineWith("slot 2  DOWN").find("broken: cut short: " + amberstate::withThousands(state_->size() / 2) +
                                          " of " + amberstate::withThousands(state_->size()) + " bytes"),
            std::string::npos)
      << r.out;
  EXPECT_NE(lineWith("slot 2  DOWN").find("no picture"), std::string::npos) << r.out;
  EXPECT_NE(lineWith("slot 6  CROSS").find("not a state file (it starts like a BMP picture)"), std::string::npos)
      << r.out;
  // The global set comes after the last slot of the game.
  EXPECT_GT(lineNumber("globalstate (the global set"), lineNumber("slot 6  CROSS")) << r.out;
  EXPECT_NE(lineWith("slot 9  START").find("loads"), std::string::npos) << r.out;
  EXPECT_EQ(lines.back(), "also in the folder: ULUS10041_u.new") << r.out;
  // The date is the file's.
  struct stat status {};
  ASSERT_EQ(::stat((folder / "ULUS10041_u.bin").c_str(), &status), 0);
  char date[32];
  std::tm local{};
  // The expected date is in local time, so the list must convert the file's time with the same
  // time zone as this process.
  localtime_r(&status.st_mtime, &local);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  EXPECT_NE(lineWith("slot 1  UP").find(date), std::string::npos) << r.out;

  fs::create_directories(root_ / "empty");
  // A folder without states is reported on the normal output, while a folder that does not exist
  // is an error.
  EXPECT_EQ(runTool({"list", (root_ / "empty").string()}).out, (root_ / "empty").string() + ": no states\n");
  const Result missing = runTool({"list", path("nowhere")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "amberstate: " + path("nowhere") + ": no such folder\n");
}

TEST_F(StateManager, SheetShowsEveryScreenshotUnderItsSlotsName) {
  const fs::path folder = playedFolder("sheet");
  const Result r = runTool({"sheet", folder.string(), path("sheet.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  png_image image{};
  // libpng's simplified reader checks the version field, so it has to be set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path("sheet.png").c_str()));
  // The format is chosen between the two read calls: the first has filled in width and height from
  // the file, and the second converts to this format. PNG_IMAGE_SIZE depends on it too, so the
  // buffer can only be sized afterwards.
  image.format = PNG_FORMAT_RGB;
  Bytes rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // Tiles of 240 x 136, 8 apart, three a row: slot 1, its previous, slot 2,
  // slot 6, then the global slot 9.
  auto tileCentre = [&](int tile) {
    // Tile 4 is column 1 of row 1, so its centre is x = 8 + 248 + 120 = 376 and y = 8 + 158 + 68 =
    // 234. A row is 158 high, which leaves 22 below the 136 of the picture for the label and the
    // gap.
    const std::uint32_t x = 8 + static_cast<std::uint32_t>(tile % 3) * 248 + 120;
    const std::uint32_t y = 8 + static_cast<std::uint32_t>(tile / 3) * 158 + 68;
    const std::uint8_t* p = &rgb[(y * image.width + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Five tiles fill three columns and two rows, so the sheet is 752 by 324.
  EXPECT_EQ(image.width, 8u + 3 * 248);
  EXPECT_EQ(image.height, 8u + 2 * 158);
  EXPECT_EQ(tileCentre(0), (std::vector<int>{200, 20, 20}));
  EXPECT_EQ(tileCentre(1), (std::vector<int>{20, 200, 20}));
  // The global picture is 121 x 69 and not 480 x 272, yet its colour must still be found at the
  // centre of a full tile.
  EXPECT_EQ(tileCentre(4), (std::vector<int>{20, 20, 200}));
  EXPECT_NE(tileCentre(2), (std::vector<int>{200, 20, 20})) << "no picture: the plain tile";
  // Each label is drawn in white under its tile.
  for (int tile = 0; tile < 5; ++tile) {
    const std::uint32_t x0 = 8 + static_cast<std::uint32_t>(tile % 3) * 248;
    const std::uint32_t y0 = 8 + static_cast<std::uint32_t>(tile / 3) * 158 + 136;
    // None of the test pictures contains pure white, and the scan starts just below the tile, so
    // white pixels here can only come from the label.
    int white = 0;
    for (std::uint32_t y = y0; y < y0 + 14; ++y) {
      for (std::uint32_t x = x0; x < x0 + 240; ++x) {
        const std::uint8_t* p = &rgb[(y * image.width + x) * 3];
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
      }
    }
    // The bound of 40 is loose: it shows that text was drawn without fixing the shape of the
    // letters.
    EXPECT_GT(white, 40) << "label of tile " << tile;
  }
  fs::create_directories(root_ / "nothing");
  const Result empty = runTool({"sheet", (root_ / "nothing").string(), path("never.png")});
  EXPECT_EQ(empty.code, 1);
  EXPECT_FALSE(fs::exists(root_ / "never.png"));
}

TEST_F(StateManager, BackupAndRestoreAGamesSlots) {
  const fs::path folder = playedFolder("backup");
  const Result backup = runTool({"backup", folder.string(), "ULUS10041", path("ulus.avslots")});
  ASSERT_EQ(backup.code, 0) << backup.err;
  // Six files are two each for slot 1 and its previous generation, and one each for slots 2 and 6.
  // A previous generation does not count as a slot, which leaves three. Damaged states are kept as
  // well, since a backup copies bytes and does not judge them.
  EXPECT_NE(backup.out.find("6 files of ULUS10041 (3 slots)"), std::string::npos) << backup.out;

  const fs::path fresh = root_ / "fresh";
  fs::create_directories(fresh);
  const Result restore = runTool({"restore", path("ulus.avslots"), fresh.string()});
  ASSERT_EQ(restore.code, 0) << restore.err;
  for (const char* name : {"ULUS10041_u.bin", "ULUS10041_u.bmp", "ULUS10041_1.bin", "ULUS10041_1.bmp",
                           "ULUS10041_d.bin", "ULUS10041_x.bin"}) {
    EXPECT_TRUE(readBytes(fresh / name) == readBytes(folder / name)) << name;
    struct stat a {};
    struct stat b {};
    ASSERT_EQ(::stat((fresh / name).c_str(), &a), 0);
    ASSERT_EQ(::stat((folder / name).c_str(), &b), 0);
    // Only whole seconds are compared, because that is all the archive keeps of a date.
    EXPECT_EQ(a.st_mtime, b.st_mtime) << name << ": the date comes back";
  }
  EXPECT_FALSE(fs::exists(fresh / "globalstate_s.bin")) << "only the game's slots";
  EXPECT_FALSE(fs::exists(fresh / "ULUS10041_u.new"));
  // Again over the same files: nothing to do. Over a slot that changed: refused.
  const Result again = runTool({"restore", path("ulus.avslots"), fresh.string()});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("6 already there, the same"), std::string::npos) << again.out;
  // One file now differs and another is missing. The missing picture could be put back by itself,
  // so its absence afterwards shows that the one conflict stopped the whole restore.
  writeBytes(fresh / "ULUS10041_d.bin", {'n', 'e', 'w'});
  fs::remove(fresh / "ULUS10041_u.bmp");
  const Result over = runTool({"restore", path("ulus.avslots"), fresh.string()});
  EXPECT_EQ(over.code, 1);
  EXPECT_NE(over.err.find("ULUS10041_d.bin: is there already and differs"), std::string::npos) << over.err;
  EXPECT_TRUE(readBytes(fresh / "ULUS10041_d.bin") == (Bytes{'n', 'e', 'w'}));
  EXPECT_FALSE(fs::exists(fresh / "ULUS10041_u.bmp")) << "nothing of a refused restore is written";

  // A well-formed id without slots and a name that is no id at all both fail, and neither may
  // leave an archive.
  const Result none = runTool({"backup", folder.string(), "NPJH50000", path("never.avslots")});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no slots of NPJH50000"), std::string::npos);
  EXPECT_EQ(runTool({"backup", folder.string(), "../etc", path("never.avslots")}).code, 1);
  EXPECT_FALSE(fs::exists(root_ / "never.avslots"));
}

// An archive that is not whole and sound is refused with one line, and
// nothing of it reaches the folder.
TEST_F(StateManager, ABadArchiveRestoresNothing) {
  const fs::path folder = playedFolder("archives");
  ASSERT_EQ(runTool({"backup", folder.string(), "ULUS10041", path("good.avslots")}).code, 0);
  const Bytes good = readBytes(root_ / "good.avslots");
  // An archive ends in a CRC-32 of everything before it. Computing it again after a change lets
  // the altered bytes past that first check, so the checks behind it are reached. The argument is
  // a copy, so the caller's bytes stay as they were.
  auto resealed = [](Bytes b) {
    const std::uint32_t crc = ambervale::crc32(0, b.data(), static_cast<std::uint32_t>(b.size() - 4));
    std::memcpy(b.data() + b.size() - 4, &crc, 4);
    return b;
  };
  // Builds an archive whose one entry has a name that a backup would not give it. The first 12
  // bytes are kept, the length byte and the name are replaced, and the rest is taken from offset
  // 13 + 15, since "ULUS10041_u.bin" is 15 characters long. A change to the archive's layout has
  // to be followed here.
  auto withName = [&](const std::string& name) {
    std::vector<amberstate::ArchivedFile> files{{"ULUS10041_u.bin", 0, {1}}};
    Bytes b = amberstate::writeArchive(files);
    Bytes renamed(b.begin(), b.begin() + 12);
    renamed.push_back(static_cast<std::uint8_t>(name.size()));
    renamed.insert(renamed.end(), name.begin(), name.end());
    renamed.insert(renamed.end(), b.begin() + 13 + 15, b.end());
    return resealed(renamed);
  };
  struct Case {
    const char* name;
    Bytes archive;
    const char* expected;
  };
  Bytes flipped = good;
  flipped[good.size() / 2] ^= 1;
  Bytes extra = good;
  // The extra byte goes in front of the last four, so the checksum stays at the end where resealed
  // writes it.
  extra.insert(extra.end() - 4, 0);
  // The same flipped byte appears twice: as it is, the checksum over the whole archive catches it,
  // and resealed, it must still be caught by the checksum of the file it lies in.
  const std::vector<Case> cases = {
      {"a picture", bmp(2, 2, 0, 0, 0), "not an amberstate backup (it starts like a BMP picture)"},
      {"empty", {}, "not an amberstate backup"},
      {"cut short", Bytes(good.begin(), good.end() - 100), "damaged: its checksum does not match"},
      {"a flipped byte", flipped, "damaged: its checksum does not match"},
      {"a flipped byte, resealed", resealed(flipped), "does not match its checksum"},
      {"a byte after its files", resealed(extra), "damaged: bytes after its last file"},
      {"a path in a name", withName("../x_u.bin"), "is not a slot's file"},
      {"a leftover's name", withName("ULUS10041_u.new"), "is not a slot's file"},
  };
  const fs::path target = root_ / "target";
  for (const Case& c : cases) {
    // The target is emptied for each case, so the is_empty check below speaks for this archive
    // alone.
    fs::remove_all(target);
    fs::create_directories(target);
    writeBytes(root_ / "bad.avslots", c.archive);
    const Result r = runTool({"restore", path("bad.avslots"), target.string()});
    EXPECT_EQ(r.code, 1) << c.name;
    // Exactly one newline means the refusal is a single line, as the help text promises.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
    EXPECT_TRUE(fs::is_empty(target)) << c.name;
  }
}

}  // namespace
