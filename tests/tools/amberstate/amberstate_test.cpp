/*
 * Drives the amberstate command line tool over real files: pack, extract, info, verify, compress
 * and expand. The fixture builds two memory dumps and one good state file once, and the tests
 * share these, damaging only copies of them. Most runs go through runTool inside this process,
 * which lets one test replace the rename call the tool uses; others start the built program
 * through a shell, to see its exit status and error stream. Refusals go through one helper that
 * fixes their form, and the tests also look at what is left on disk after a failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "stick/origin_record.h"
#include "tools/amberstate/output_files.h"
#include "tests/tools/amberstate/tool_test_support.h"
#include "tools/amberstate/state_tool.h"

namespace {

namespace fs = std::filesystem;
using namespace amberstate_test;

// Memory that compresses like a game's: zero pages, repeated records, noise.
Bytes dump(std::size_t size, std::uint32_t seed) {
  // The top two bits of the state choose what a page holds: 1 gives records, 2 gives noise, and 0
  // or 3 leave the zeros. The same seed gives the same dump each time.
  Bytes out(size, 0);
  std::uint32_t state = seed;
  for (std::size_t page = 0; page < size; page += 4096) {
    state = state * 1664525u + 1013904223u;
    const std::uint32_t kind = state >> 30;
    for (std::size_t i = page; i < page + 4096 && i < size; ++i) {
      if (kind == 1) {
        // Records are 32 bytes long: the first byte is the record's number cut to 8 bits, the
        // others count 0 to 7. The record at offset 64 reads 2, 1, 2, 3 and so on.
        out[i] = static_cast<std::uint8_t>((i & 31) == 0 ? i >> 5 : i & 7);
      } else if (kind == 2) {
        // Noise advances the same state that picks the page kinds, so the kinds of later pages
        // depend on it too.
        state = state * 1664525u + 1013904223u;
        out[i] = static_cast<std::uint8_t>(state >> 24);
      }
    }
  }
  return out;
}

// Saved words as a console's power service leaves them: all in kernel memory.
constexpr std::uint32_t kSavedArgument = 0x880fe000;
// The three addresses are word-aligned and lie in 0x88000000..0x88800000, as the load check
// demands. A test that wants one of them refused has to break just that word.
constexpr std::uint32_t kSavedReturn = 0x88012340;
// Also written out as 0x88054328 where a test passes CONTINUATION to verify, so both have to
// change together.
constexpr std::uint32_t kSavedContinuation = 0x88054328;
constexpr std::uint32_t kSavedStack = 0x880a3f00;

// Holds the inputs shared by the tests of this suite. They are built once because the dumps are 32
// MiB and 4 MiB. A test must leave main.bin, upper.bin and state.bin as they are, and write its
// own files under other names.
class AmberstateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes running at the same time out of each other's folder. A
    // folder left under the same name by an earlier run is removed first.
    directory_ = fs::temp_directory_path() / ("amberstate_test_" + std::to_string(::getpid()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    main_ = new Bytes(dump(ambervale::kBlock1SourceBytes, 1));
    upper_ = new Bytes(dump(ambervale::kBlock2SourceBytes, 2));
    writeBytes(directory_ / "main.bin", *main_);
    writeBytes(directory_ / "upper.bin", *upper_);
    // Without a saved context the file cannot load; one taken from another
    // file (here the first, given words as a console's) makes it whole.
    const Result bare = runTool({"pack", path("main.bin"), path("upper.bin"), path("bare.bin")});
    ASSERT_EQ(bare.code, 0) << bare.err;
    // Only header words change here and no checksum is renewed, so pack must take the saved words
    // from this file and stamp a record of its own into state.bin.
    Bytes context = readBytes(directory_ / "bare.bin");
    setWord(context, 0x1c, kSavedArgument);
    setWord(context, 0x20, kSavedReturn);
    setWord(context, 0x24, kSavedContinuation);
    // A word inside the saved record, set to a value that shows whether pack carries the record
    // over and not just the addresses around it.
    setWord(context, 0x28, 0x1234);
    setWord(context, 0xfc, kSavedStack);
    writeBytes(directory_ / "context.bin", context);
    const Result packed =
        runTool({"pack", path("main.bin"), path("upper.bin"), path("state.bin"), path("context.bin")});
    ASSERT_EQ(packed.code, 0) << packed.err;
    state_ = new Bytes(readBytes(directory_ / "state.bin"));
  }
  static void TearDownTestSuite() {
    fs::remove_all(directory_);
    delete main_;
    delete upper_;
    delete state_;
  }

  // An empty name gives the folder itself with a trailing separator, which the command table uses
  // as a folder given in place of a file.
  static std::string path(const std::string& name) { return (directory_ / name).string(); }

  // A refusal is exit code 1 and exactly one line on the error stream.
  static void expectRefused(const Result& r, const std::string& expected, const std::string& what) {
    // These are non-fatal checks, so one bad row of a table does not hide the rows after it; the
    // text in what tells them apart.
    EXPECT_EQ(r.code, 1) << what;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // line begins with the tool's name.
    EXPECT_EQ(r.err.rfind("amberstate: ", 0), 0u) << what << ": " << r.err;
    EXPECT_NE(r.err.find(expected), std::string::npos) << what << ": " << r.err;
  }

  // Pointers, so that the large buffers come into being in SetUpTestSuite and are freed in
  // TearDownTestSuite rather than living for the whole program.
  static inline fs::path directory_;
  static inline Bytes* main_ = nullptr;
  static inline Bytes* upper_ = nullptr;
  static inline Bytes* state_ = nullptr;
};

TEST_F(AmberstateTest, PackBuildsTheImageAsTheSnapshotDoes) {
  const Bytes& s = *state_;
  ASSERT_GE(s.size(), 0x100u);
  EXPECT_EQ(word(s, 0x00), 0xdadadadau);
  EXPECT_EQ(word(s, 0x04), 0x33333333u);
  EXPECT_EQ(word(s, 0x08), 3u);
  EXPECT_EQ(word(s, 0x0c), 0x100u);
  const std::uint32_t block1Length = word(s, 0x10);
  const std::uint32_t block2Offset = word(s, 0x14);
  // Block 1's length is rounded down to 16, then the 0x100 header and 16 more bytes are added,
  // which leaves a gap of 1 to 16 bytes. A length of 0x1234 gives 0x1340, 12 bytes past the end at
  // 0x1334; a length of 0x1230 gives 0x1340 as well, with the full 16.
  EXPECT_EQ(block2Offset, (block1Length & ~0xfu) + 0x110);
  EXPECT_EQ(s.size(), block2Offset + word(s, 0x18));
  // The saved context from the FROM file, its checksum record stamped, zeros
  // where nothing is read: the rest of the record, the origin and the gap.
  EXPECT_EQ(word(s, 0x1c), kSavedArgument);
  EXPECT_EQ(word(s, 0x20), kSavedReturn);
  EXPECT_EQ(word(s, 0x24), kSavedContinuation);
  EXPECT_EQ(word(s, 0x28), 0x1234u);
  EXPECT_EQ(word(s, 0xfc), kSavedStack);
  EXPECT_EQ(word(s, 0x80), 0x4b435641u);  // "AVCK"
  EXPECT_EQ(word(s, 0x84), 1u);
  EXPECT_TRUE(std::all_of(s.begin() + 0x2c, s.begin() + 0x80, [](std::uint8_t b) { return b == 0; }));
  // Starts at 0x94 because the checksum words before it follow from the contents and have no fixed
  // value. The verifyImage call below covers them.
  EXPECT_TRUE(std::all_of(s.begin() + 0x94, s.begin() + 0xfc, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(s.begin() + 0x100 + block1Length, s.begin() + block2Offset,
                          [](std::uint8_t b) { return b == 0; }));
  // An empty string means no problem was found; otherwise the text says what is wrong.
  EXPECT_EQ(amberstate::verifyImage(s), "");
}

TEST_F(AmberstateTest, ExtractGivesBackBothDumpsByteForByte) {
  // Neither out nor out/nested exists yet, so extract has to create the whole path.
  const Result r = runTool({"extract", path("state.bin"), path("out/nested")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(readBytes(directory_ / "out/nested/main.bin") == *main_);
  EXPECT_TRUE(readBytes(directory_ / "out/nested/upper.bin") == *upper_);
}

TEST_F(AmberstateTest, InfoAndVerifyOfAGoodFile) {
  const Result verify = runTool({"verify", path("state.bin")});
  EXPECT_EQ(verify.code, 0) << verify.err;
  EXPECT_EQ(verify.err, "");
  const Result info = runTool({"info", path("state.bin")});
  EXPECT_EQ(info.code, 0) << info.err;
  // The runs of spaces are part of the match, so a change to the column width of info has to be
  // made here too.
  for (const char* line : {"magicA            0xdadadada", "marker            0x00000003",
                           "block1Offset      0x00000100", "status            valid", "ratio"}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line << " in\n" << info.out;
  }
}

TEST_F(AmberstateTest, InfoAndVerifyShowTheChecksumAndTheContinuation) {
  const Result info = runTool({"info", path("state.bin")});
  EXPECT_NE(info.out.find("checksum          header 0x"), std::string::npos) << info.out;
  // With CONTINUATION given, verify also compares the saved word with it. Without it, as in the
  // other calls, the word only has to be a plausible kernel address.
  const Result exact = runTool({"verify", path("state.bin"), "0x88054328"});
  EXPECT_EQ(exact.code, 0) << exact.err;
  EXPECT_NE(exact.out.find("checksum matches, continuation matches"), std::string::npos) << exact.out;

  Bytes old = *state_;
  // All 32 bytes of the record have to go. Clearing the marker alone would leave the other words
  // behind, which counts as a damaged record and not as an absent one.
  std::fill(old.begin() + 0x80, old.begin() + 0xa0, 0);
  writeBytes(directory_ / "old.bin", old);
  const Result oldInfo = runTool({"info", path("old.bin")});
  EXPECT_EQ(oldInfo.code, 0) << oldInfo.err;
  EXPECT_NE(oldInfo.out.find("checksum          none (written before checksums)"), std::string::npos) << oldInfo.out;
  const Result oldVerify = runTool({"verify", path("old.bin")});
  EXPECT_EQ(oldVerify.code, 0) << oldVerify.err;
  EXPECT_NE(oldVerify.out.find("no checksum"), std::string::npos) << oldVerify.out;
}

// Extract writes both dumps or neither, and no output is ever written through
// a link at its temporary name.
TEST_F(AmberstateTest, OutputsAreWholeOrAbsent) {
  const fs::path folder = directory_ / "both";
  // The folder blocks only the second output, so a tool that put main.bin in place before looking
  // at upper.bin would fail the check that main.bin is absent.
  fs::create_directories(folder / "upper.bin");  // the second dump cannot take its name
  expectRefused(runTool({"extract", path("state.bin"), folder.string()}), "upper.bin: is a folder", "folder");
  EXPECT_FALSE(fs::exists(folder / "main.bin"));
  fs::remove_all(folder);

  // A full disk, as a file-size limit: the first dump cannot be written whole.
  fs::create_directories(folder);
  // With blocks of 512 bytes the limit is 4 MiB, and with blocks of 1024 bytes it is 8 MiB; either
  // is far below the 32 MiB of main.bin. The limit holds for the shell that sets it and its
  // children, not for the test process.
  const std::string command = "ulimit -f 8192; " + std::string(AMBERSTATE_BINARY) + " extract " +
                              path("state.bin") + " " + folder.string() + " 2>" + path("full.txt");
  // Ignoring XFSZ is inherited by the program. A write past the limit then fails with an error the
  // tool can report and clean up after, where the signal's default action would kill it halfway.
  const int status = std::system(("sh -c 'trap \"\" XFSZ; " + command + "'").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_TRUE(fs::is_empty(folder)) << "a dump or a temporary file was left";
  const Bytes full = readBytes(directory_ / "full.txt");
  EXPECT_NE(std::string(full.begin(), full.end()).find("main.bin: cannot write"), std::string::npos);

  // A link planted at the temporary name is left alone, and so is its target.
  writeBytes(directory_ / "victim.txt", {'v'});
  // The suffix has to be the one the tool tries for its temporary files. With any other name the
  // link would never be in the way and the checks below would show nothing.
  fs::create_symlink(directory_ / "victim.txt", folder / "main.bin.amberstate-partial");
  const Result r = runTool({"extract", path("state.bin"), folder.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(readBytes(directory_ / "victim.txt") == Bytes{'v'});
  EXPECT_TRUE(fs::is_symlink(folder / "main.bin.amberstate-partial"));
  EXPECT_TRUE(readBytes(folder / "main.bin") == *main_);
  EXPECT_TRUE(readBytes(folder / "upper.bin") == *upper_);
}

// A rename that fails at any step of putting the dumps in place leaves the
// dumps of an earlier extract as they were, and nothing else beside them.
int renamesBeforeFailure = -1;
// Stands in for rename and fails exactly once. The counter is compared before it is decremented:
// at 2, two calls pass and the third fails with EIO. It is negative from then on, so the renames
// that put the earlier files back go through. A start value of -1 never fails.
int failingRename(const char* from, const char* to) {
  if (renamesBeforeFailure-- == 0) {
    errno = EIO;
    return -1;
  }
  return ::rename(from, to);
}

TEST_F(AmberstateTest, AFailedExtractKeepsTheEarlierDumps) {
  const fs::path folder = directory_ / "earlier";
  for (const bool earlier : {true, false}) {
    // main.bin aside, the new main.bin in, upper.bin aside, the new upper.bin in.
    for (int failing = 0; failing < (earlier ? 4 : 2); ++failing) {
      const std::string what = (earlier ? "over earlier dumps, rename " : "into an empty folder, rename ") +
                               std::to_string(failing);
      fs::remove_all(folder);
      fs::create_directories(folder);
      if (earlier) {
        writeBytes(folder / "main.bin", {'o', 'l', 'd', 'm'});
        writeBytes(folder / "upper.bin", {'o', 'l', 'd', 'u'});
      }
      // Set again for each run, since the run before has counted it below zero.
      renamesBeforeFailure = failing;
      amberstate::fileCalls().rename = failingRename;
      const Result r = runTool({"extract", path("state.bin"), folder.string()});
      // The replaced call is shared by the whole process, so the real one returns right after the
      // run, before any check and before another test can meet it.
      amberstate::fileCalls().rename = ::rename;
      expectRefused(r, "cannot write", what);
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
      // A directory iterator promises no order, and the comparison below needs one.
      std::sort(left.begin(), left.end());
      const std::vector<std::string> expected =
          earlier ? std::vector<std::string>{"main.bin", "upper.bin"} : std::vector<std::string>{};
      EXPECT_EQ(left, expected) << what;
      if (earlier) {
        EXPECT_TRUE(readBytes(folder / "main.bin") == (Bytes{'o', 'l', 'd', 'm'})) << what;
        EXPECT_TRUE(readBytes(folder / "upper.bin") == (Bytes{'o', 'l', 'd', 'u'})) << what;
      }
    }
  }
  // With nothing failing, the new dumps replace the earlier ones and nothing is left beside them.
  const Result r = runTool({"extract", path("state.bin"), folder.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(readBytes(folder / "main.bin") == *main_);
  // Two entries are the two dumps, so neither a temporary file nor a set-aside one remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 2);
}

TEST_F(AmberstateTest, InfoShowsWhereTheStateWasMade) {
  const Result none = runTool({"info", path("state.bin")});
  EXPECT_NE(none.out.find("origin            none (written before origin records)"), std::string::npos) << none.out;

  Bytes file = *state_;
  ambervale::origin::OriginFacts facts{};
  facts.model = 1;
  // Info shows this as 6.61: 06 before the point, then the 06 and the 01 as one digit each. The
  // raw word is printed beside it.
  facts.systemVersion = 0x06060110;
  std::strcpy(facts.gameId, "ULUS10041");
  // The third entry is listed as partition 9, so an index in this array is not the partition
  // number shown.
  facts.partitions[2] = {0x8A000000, 0x01800000};
  std::uint32_t words[ambervale::origin::kRecordWords];
  ambervale::origin::writeRecord(words, facts);
  std::memset(file.data() + 0x80, 0, 0x20);  // no checksum: it would no longer match
  // The record starts at 0xa0 and the saved stack word is at 0xfc, so there is room for 23 words.
  // A longer record would overwrite the stack word, and the status would no longer be valid.
  std::memcpy(file.data() + 0xa0, words, sizeof words);
  std::ofstream(directory_ / "made.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const Result info = runTool({"info", path("made.bin")});
  EXPECT_EQ(info.code, 0) << info.err;
  for (const char* line : {"origin            model 1 (2g), system 6.61 (0x06060110), game ULUS10041",
                           "partition 9       0x8a000000, 0x01800000 bytes", "status            valid"}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line << " in\n" << info.out;
  }
}

TEST_F(AmberstateTest, RawCompressAndExpandRoundTrip) {
  ASSERT_EQ(runTool({"compress", path("upper.bin"), path("upper.lz")}).code, 0);
  // Expand has to be told the size and accepts only a block that gives exactly that many bytes;
  // 0x400000 is the 4 MiB of upper.bin.
  const Result r = runTool({"expand", path("upper.lz"), path("upper.back"), "0x400000"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(readBytes(directory_ / "upper.back") == *upper_);
}

// Every damaged file is refused by verify, on a file with its checksum and on
// one written before checksums (its record zero), in a player's words. A file
// that is still whole (its header fits, both blocks expand) is described and
// unpacked all the same, with what keeps it from loading; one that is not is
// refused by info and extract too.
TEST_F(AmberstateTest, BadInputsAreRefusedWithOneLine) {
  // One kind of damage and the words each command has to answer with. The texts are searched for
  // within the message, so a row may give just its telling part.
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;  // applied to a copy of the good file
    const char* verify;                  // what verify says, with checksum ("" loads)
    const char* verifyWithout;           // without checksum, when it differs
    const char* broken;                  // what info and extract say; null when it is whole
    const char* brokenWithout = nullptr;
  };
  const char* same = nullptr;
  // With a checksum, a changed saved word is reported as a header checksum mismatch; without one,
  // the rule for that word has to find it. A changed literal byte still expands to the right size,
  // merely to other contents, so only the checksum notices it and the row expects verify to pass
  // without one.
  const Case files[] = {
      {"short header", [](Bytes& b) { b.resize(10); }, "cut short: 10 bytes", same, "cut short: 10 bytes"},
      {"empty file", [](Bytes& b) { b.clear(); }, "empty: not a state file", same, "empty"},
      {"wrong magicA", [](Bytes& b) { setWord(b, 0, 0xdadadadb); }, "not a state file", same, "not a state file"},
      {"wrong magicB", [](Bytes& b) { setWord(b, 4, 0); }, "not a state file", same, "not a state file"},
      {"a picture", [](Bytes& b) { b[0] = 'B'; b[1] = 'M'; }, "not a state file (it starts like a BMP picture)", same,
       "not a state file (it starts like a BMP picture)"},
      {"block 1 elsewhere", [](Bytes& b) { setWord(b, 0x0c, 0x80); }, "block 1 does not start at 0x100", same,
       "block 1 does not start"},
      {"block 1 length 0", [](Bytes& b) { setWord(b, 0x10, 0); }, "block 1 length", same, "block 1 length"},
      {"block 1 length huge", [](Bytes& b) { setWord(b, 0x10, 0xfffffff0); }, "block 1 length", same,
       "block 1 length"},
      {"block 2 offset off the rule", [](Bytes& b) { setWord(b, 0x14, word(b, 0x14) + 16); }, "block 2 offset", same,
       "block 2 offset"},
      {"block 2 length 0", [](Bytes& b) { setWord(b, 0x18, 0); }, "block 2 length", same, "block 2 length"},
      {"block 2 length beyond the file", [](Bytes& b) { setWord(b, 0x18, word(b, 0x18) + 1); }, "cut short: ", same,
       "cut short: "},
      {"truncated file", [](Bytes& b) { b.pop_back(); }, "cut short: ", same, "cut short: "},
      {"trailing byte", [](Bytes& b) { b.push_back(0); }, "1 byte too many", same, "1 byte too many"},
      {"corrupt block 1", [](Bytes& b) { std::fill(b.begin() + 0x100, b.begin() + 0x180, 0xff); },
       "block 1 checksum does not match", "block 1 is corrupt", "block 1 is corrupt"},
      {"corrupt block 2", [](Bytes& b) { std::fill(b.end() - 40, b.end(), 0xe0); }, "block 2 checksum does not match",
       "block 2 is corrupt", "block 2 is corrupt"},
      {"one literal byte of block 1", [](Bytes& b) { b[0x101] ^= 1; }, "block 1 checksum does not match", "", nullptr},
      {"saved argument unaligned", [](Bytes& b) { setWord(b, 0x1c, kSavedArgument + 2); }, "header checksum",
       "saved argument is not a word-aligned record", nullptr},
      {"saved return outside kernel memory", [](Bytes& b) { setWord(b, 0x20, 0x08812340); }, "header checksum",
       "saved return address", nullptr},
      {"saved continuation in user memory", [](Bytes& b) { setWord(b, 0x24, 0x08854328); }, "header checksum",
       "saved continuation", nullptr},
      {"a word of the saved record", [](Bytes& b) { setWord(b, 0x30, 1); }, "header checksum", "", nullptr},
      {"checksum words without the marker", [](Bytes& b) { setWord(b, 0x80, 0); setWord(b, 0x8c, 1); },
       "checksum record damaged", same, nullptr},
      {"longer than a load takes",
       [](Bytes& b) {
         // A header whose lengths describe a 0x01800110-byte file.
         setWord(b, 0x10, 0x01400000);
         // The offset has to follow the rule for the new block 1 length, 0x01400000 + 0x110, or
         // the file would be refused for its offset and never reach the limit on length.
         setWord(b, 0x14, 0x01400110);
         setWord(b, 0x18, 0x00400000);
         // 0x01400110 + 0x00400000 = 0x01800110, or 25,166,096 bytes. The file has to be that
         // long, or it would be refused as cut short or as having bytes too many.
         b.resize(0x01800110);
       },
       "too long for any console to load: 25,166,096 bytes, where a load takes at most 25,165,568", same,
       "block 1 is corrupt"},
  };
  Bytes withoutChecksum = *state_;
  std::fill(withoutChecksum.begin() + 0x80, withoutChecksum.begin() + 0xa0, 0);
  for (const Case& c : files) {
    for (const bool stamped : {true, false}) {
      // A fresh copy for each run, so damage does not add up from row to row.
      Bytes damaged = stamped ? *state_ : withoutChecksum;
      c.damage(damaged);
      writeBytes(directory_ / "damaged.bin", damaged);
      const std::string what = std::string(c.name) + (stamped ? " (checksum)" : " (no checksum)");
      // A null verifyWithout means the same words with and without a checksum, while an empty
      // string means the file passes verify.
      const std::string verify = stamped || c.verifyWithout == nullptr ? c.verify : c.verifyWithout;
      if (verify.empty()) {  // nothing a file without checksum can see
        EXPECT_EQ(runTool({"verify", path("damaged.bin")}).code, 0) << what;
      } else {
        expectRefused(runTool({"verify", path("damaged.bin")}), verify, what + " / verify");
      }
      const char* broken = stamped || c.brokenWithout == nullptr ? c.broken : c.brokenWithout;
      const Result info = runTool({"info", path("damaged.bin")});
      // The folder must not exist before this call, because a refused extract is judged by its
      // absence.
      const Result extract = runTool({"extract", path("damaged.bin"), path("never")});
      if (broken != nullptr) {
        expectRefused(info, broken, what + " / info");
        expectRefused(extract, broken, what + " / extract");
        EXPECT_FALSE(fs::exists(directory_ / "never")) << what << ": extract wrote something";
        // A file that is no state shows nothing of one.
        if (std::string(broken).find("not a state file") != std::string::npos || damaged.size() < 0x100) {
          EXPECT_EQ(info.out, "") << what;
        }
        continue;
      }
      // Whole: described and unpacked, saying why it would not load.
      EXPECT_EQ(info.code, 0) << what << ": " << info.err;
      EXPECT_EQ(extract.code, 0) << what << ": " << extract.err;
      if (!verify.empty()) {
        // Info and extract repeat the reason verify gives, so one text per row serves all three
        // commands.
        EXPECT_NE(info.out.find("status            whole, but it would not load: " + verify), std::string::npos)
            << what << ":\n" << info.out;
        EXPECT_NE(extract.out.find("would not load on a console: " + verify), std::string::npos)
            << what << ":\n" << extract.out;
      }
      // Only the size is compared, since damage such as the changed literal byte alters what
      // main.bin contains.
      EXPECT_EQ(readBytes(directory_ / "never" / "main.bin").size(), main_->size()) << what;
      // Removed so that a later row that must be refused does not find the folder left by this
      // one.
      fs::remove_all(directory_ / "never");
    }
  }

  writeBytes(directory_ / "empty.bin", {});
  // A FastLZ block holding one literal: the control byte 0x00 announces a run of 0 + 1 bytes, and
  // the byte 'a' follows. It expands to exactly 1 byte, so the row asking for 2 is refused.
  writeBytes(directory_ / "tiny.lz", {0x00, 'a'});
  struct Command {
    std::vector<std::string> arguments;
    std::string expected;
  };
  // Refusals caused by the arguments rather than by damage. 0x88054329 is not word-aligned and is
  // refused as an argument, while 0x88054428 is well formed but differs from the saved word. The
  // sizes cover zero, a sign, trailing letters and a number too large to hold.
  const Command commands[] = {
      {{"verify", path("missing.bin")}, "no such file"},
      {{"info", path("missing.bin")}, "no such file"},
      {{"verify", path("")}, "is a folder, not a file"},
      {{"info", directory_.string()}, "is a folder, not a file"},
      {{"pack", directory_.string(), path("upper.bin"), path("never.bin")}, "is a folder, not a file"},
      {{"pack", path("main.bin"), path("upper.bin"), directory_.string()}, "is a folder, not a file"},
      {{"extract", path("state.bin"), path("state.bin")}, "is a file, not a folder"},
      {{"verify", path("state.bin"), "0x88054329"}, "CONTINUATION must be"},
      {{"verify", path("state.bin"), "soon"}, "CONTINUATION must be"},
      {{"verify", path("state.bin"), "0x88054428"}, "not this engine's"},
      {{"pack", path("upper.bin"), path("upper.bin"), path("never.bin")}, "wrong dump size: " + path("upper.bin") + " is 4194304 bytes"},
      {{"pack", path("main.bin"), path("main.bin"), path("never.bin")}, "wrong dump size: " + path("main.bin") + " is 33554432 bytes"},
      {{"pack", path("main.bin"), path("missing.bin"), path("never.bin")}, "no such file"},
      {{"compress", path("empty.bin"), path("never.bin")}, "empty"},
      {{"expand", path("tiny.lz"), path("never.bin"), "2"}, "not a block that expands to exactly 2 bytes"},
      {{"expand", path("state.bin"), path("never.bin"), "0x02000000"}, "not a block"},
      {{"expand", path("tiny.lz"), path("never.bin"), "0"}, "SIZE must be"},
      {{"expand", path("tiny.lz"), path("never.bin"), "-1"}, "SIZE must be"},
      {{"expand", path("tiny.lz"), path("never.bin"), "12abc"}, "SIZE must be"},
      {{"expand", path("tiny.lz"), path("never.bin"), "99999999999999999999999"}, "SIZE must be"},
      {{}, "no command given (amberstate --help lists them)"},
      {{"frobnicate", path("state.bin")}, "unknown command 'frobnicate' (amberstate --help lists them)"},
      {{"verify"}, "usage: amberstate verify FILE [CONTINUATION]"},
      {{"pack", path("main.bin")}, "usage: amberstate pack MAIN UPPER OUT [TEMPLATE]"},
  };
  for (const Command& c : commands) {
    std::string what;
    for (const std::string& a : c.arguments) what += a + " ";
    expectRefused(runTool(c.arguments), c.expected, what);
  }
  // Checked once for the whole table: the refused commands that name never.bin as their output
  // must not have created it.
  EXPECT_FALSE(fs::exists(directory_ / "never.bin"));
  // The same block with its true size is accepted, which shows that the refusals above came from
  // the SIZE argument.
  EXPECT_EQ(runTool({"expand", path("tiny.lz"), path("tiny.out"), "1"}).code, 0);
  EXPECT_TRUE(readBytes(directory_ / "tiny.out") == Bytes{'a'});
}

TEST_F(AmberstateTest, TheProgramItselfReportsAndExits) {
  // Runs the built program through a shell, so that its own handling of arguments, error stream
  // and exit status is covered as well.
  const std::string command = std::string(AMBERSTATE_BINARY) + " verify " + path("missing.bin") + " 2>" +
                              path("stderr.txt");
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  const Bytes err = readBytes(directory_ / "stderr.txt");
  // Compares the whole stream, so extra output of any kind would fail here, where expectRefused
  // looks only for a part of the line.
  EXPECT_EQ(std::string(err.begin(), err.end()), "amberstate: " + path("missing.bin") + ": no such file\n");
  EXPECT_EQ(std::system((std::string(AMBERSTATE_BINARY) + " verify " + path("state.bin") + " >/dev/null").c_str()), 0);
}

}  // namespace
