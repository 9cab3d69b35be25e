// Injected faults and the call record, which the engine's and the menu's
// reliability tests rely on.
#include <algorithm>
#include <functional>
#include <string>

#include <unistd.h>

#include "io_fixture.h"
#include "model/kernel/kernel_errors.h"

namespace iotest {
namespace {

using model::IoCall;
using model::IoFault;
using Faults = IoTest;

// Checks that a chosen call can be made to fail or to move less than asked, and that the record of
// calls tells what happened. A fault is registered with injectFault, is matched by kind of call
// and by a piece of the path, and fires on its first match unless told otherwise. The number it
// returns is later used to ask how often it fired. The injected result is negative and fits in 32
// bits, so it keeps its value when a 32-bit call result is widened to s64.
constexpr s64 kInjected = -0x7f000001;

// Each kind of call can be made to fail; the failing call has no effect.
TEST(FaultKinds, EachKindOfCallCanBeMadeToFail) {
  u32 word = 0;
  // Starts at -1 so that the later check for 0 passes only if the seek in the Read case really
  // ran.
  s64 position = -1;
  struct Case {
    IoCall call;
    // Wide enough for sceIoLseek, which returns 64 bits; the other results are widened to match.
    std::function<s64()> run;
    std::function<void(const fs::path& root)> unchanged;
  };
  const Case cases[] = {
      {IoCall::Open,
       [] {
         const SceUID fd = sceIoOpen("ms0:/S/new.bin", 0x0602, 0777);
         // The second run succeeds and gets a real descriptor, which must be closed for the final
         // check that none is left open.
         if (fd > 0) sceIoClose(fd);
         return fd;
       },
       [](const fs::path& root) { EXPECT_FALSE(fs::exists(root / "S/new.bin")); }},
      {IoCall::Read,
       [&] {
         char b[16];
         const SceUID fd = sceIoOpen("ms0:/S/file.bin", 1, 0);
         const s32 r = sceIoRead(fd, b, sizeof b);
         // A seek by 0 from the current position reports where the descriptor stands. The fault is
         // set for Read, so this call goes through.
         position = sceIoLseek(fd, 0, platform::kIoSeekCur);
         sceIoClose(fd);
         return r;
       },
       [&](const fs::path&) { EXPECT_EQ(position, 0); }},  // nothing consumed
      {IoCall::Write,
       [] {
         const SceUID fd = sceIoOpen("ms0:/S/file.bin", platform::kIoWriteOnly, 0);
         const s32 r = sceIoWrite(fd, "XY", 2);
         sceIoClose(fd);
         return r;
       },
       [](const fs::path& root) { EXPECT_EQ(fs::file_size(root / "S/file.bin"), 10u); }},
      {IoCall::Close, [] { return sceIoClose(sceIoOpen("ms0:/S/file.bin", 1, 0)); },
       [](const fs::path&) {  // the descriptor is released anyway
         EXPECT_TRUE(model::Console::current().io().openDescriptors().empty());
       }},
      {IoCall::Lseek,
       [] {
         const SceUID fd = sceIoOpen("ms0:/S/file.bin", 1, 0);
         const s64 r = sceIoLseek(fd, 0, platform::kIoSeekEnd);
         sceIoClose(fd);
         return r;
       },
       nullptr},
      {IoCall::Rename, [] { return sceIoRename("ms0:/S/file.bin", "ms0:/S/moved.bin"); },
       [](const fs::path& root) { EXPECT_TRUE(fs::exists(root / "S/file.bin")); }},
      {IoCall::Remove, [] { return sceIoRemove("ms0:/S/file.bin"); },
       [](const fs::path& root) { EXPECT_TRUE(fs::exists(root / "S/file.bin")); }},
      {IoCall::Getstat,
       [] {
         platform::IoStat s{};
         return sceIoGetstat("ms0:/S/file.bin", &s);
       },
       nullptr},
      {IoCall::Mkdir, [] { return sceIoMkdir("ms0:/S/dir", 0777); },
       [](const fs::path& root) { EXPECT_FALSE(fs::exists(root / "S/dir")); }},
      {IoCall::Dopen,
       [] {
         const SceUID fd = sceIoDopen("ms0:/S");
         if (fd > 0) sceIoDclose(fd);
         return fd;
       },
       nullptr},
      {IoCall::Devctl,
       [&] {
         // Cleared before the call, so a value left from elsewhere cannot pass for output.
         word = 0;
         return sceIoDevctl("umd0:", model::kDevctlVolumeDescriptor, nullptr, 0, &word, 4);
       },
       [&](const fs::path&) { EXPECT_EQ(word, 0u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(model::ioCallName(c.call));
    // A new console for each case keeps faults, records and files of one case out of the next.
    model::Console console(sampleConfig());
    model::Io& io = console.io();
    fs::create_directories(io.memoryStickRoot() / "S");
    std::ofstream(io.memoryStickRoot() / "S/file.bin") << "0123456789";

    const usize fault = io.injectFault(IoFault::failing(c.call, "", kInjected));
    EXPECT_EQ(c.run(), kInjected);
    // Has to come before the second run, which does create, rename or remove what is being checked
    // here.
    if (c.unchanged) c.unchanged(io.memoryStickRoot());
    EXPECT_EQ(io.faultHits(fault), 1u);
    // Searched from the end because one run can make several calls: the Read case records an open,
    // a read, a seek and a close, so the last record is not the read.
    const auto last = std::find_if(io.calls().rbegin(), io.calls().rend(),
                                   [&](const model::IoCallRecord& r) { return r.call == c.call; });
    ASSERT_NE(last, io.calls().rend());
    EXPECT_TRUE(last->faulted);
    EXPECT_EQ(last->result, kInjected);
    // Fired once only: the same call now succeeds.
    EXPECT_GE(c.run(), 0);
    EXPECT_TRUE(io.openDescriptors().empty());
  }
}

TEST_F(Faults, ShortTransfersMoveFewerBytesAndSayHowMany) {
  writeHost("ten.bin", "0123456789");
  // The pattern TEN matches ten.bin, so letter case does not count in fault paths.
  io().injectFault(IoFault::shortening(IoCall::Read, "TEN", 3));
  char buffer[32] = {};
  SceUID fd = sceIoOpen("ms0:/ten.bin", 1, 0);
  // The shortening is taken from what would have moved, not from what was asked: 10 - 3 = 7,
  // although the buffer holds 32.
  EXPECT_EQ(sceIoRead(fd, buffer, sizeof buffer), 7);  // 10 there, 3 fewer
  EXPECT_EQ(std::string(buffer, 7), "0123456");
  EXPECT_EQ(sceIoRead(fd, buffer, sizeof buffer), 3);  // the rest comes next
  sceIoClose(fd);

  io().injectFault(IoFault::shortening(IoCall::Write, "SAVESTATE", 4));
  // Opening a file does not create its folders, so the folder is made on the host first.
  fs::create_directories(root() / "PSP/SAVESTATE");
  EXPECT_EQ(writeConsole("ms0:/PSP/SAVESTATE/G_u.bin", "abcdefgh"), 4);
  EXPECT_EQ(readHost("PSP/SAVESTATE/G_u.bin"), "abcd");

  // A short read of the raw disc counts sectors.
  io().injectFault(IoFault::shortening(IoCall::Read, "umd0:", 1));
  std::vector<u8> sectors(2 * model::kDiscSectorBytes);
  fd = sceIoOpen("umd0:", 1, 0);
  // Sectors 15 and 16 both exist, so the count of 1 comes from the fault and not from the end of
  // the disc.
  sceIoLseek(fd, 15, platform::kIoSeekSet);
  EXPECT_EQ(sceIoRead(fd, sectors.data(), 2), 1);
  sceIoClose(fd);
}

// The wrong answers a worn or pulled stick gives: "no such file" for a file
// that is there, "done" for a rename or remove that did nothing, a getstat of
// a file that is not there (or of another size).
TEST_F(Faults, WrongAnswersLeaveEverythingAsItWas) {
  writeHost("ten.bin", "0123456789");
  platform::IoStat stat{};
  io().injectFault(IoFault::sayingAbsent(IoCall::Getstat, "ten.bin"));
  EXPECT_EQ(sceIoGetstat("ms0:/ten.bin", &stat), IoFault::kNoSuchFileResult);
  ASSERT_EQ(sceIoGetstat("ms0:/ten.bin", &stat), 0);
  EXPECT_EQ(stat.size, 10);

  io().injectFault(IoFault::sayingDone(IoCall::Rename, "ten.bin"));
  EXPECT_EQ(sceIoRename("ms0:/ten.bin", "ms0:/eleven.bin"), 0);
  EXPECT_EQ(readHost("ten.bin"), "0123456789");
  EXPECT_FALSE(fs::exists(root() / "eleven.bin"));
  io().injectFault(IoFault::sayingDone(IoCall::Remove, "ten.bin"));
  EXPECT_EQ(sceIoRemove("ms0:/ten.bin"), 0);
  EXPECT_EQ(readHost("ten.bin"), "0123456789");

  io().injectFault(IoFault::sayingPresent("none.bin", 77));
  io().injectFault(IoFault::sayingPresent("ten.bin", 3));
  platform::IoStat phantom{};
  ASSERT_EQ(sceIoGetstat("ms0:/none.bin", &phantom), 0);
  EXPECT_EQ(phantom.size, 77);
  EXPECT_EQ(phantom.mode & model::kStatModeFile, model::kStatModeFile);
  EXPECT_EQ(io().calls().back().faulted, true);
  platform::IoStat shorter{};
  ASSERT_EQ(sceIoGetstat("ms0:/ten.bin", &shorter), 0);
  EXPECT_EQ(shorter.size, 3);
  EXPECT_EQ(shorter.modificationTime.second, stat.modificationTime.second);
  EXPECT_LT(sceIoGetstat("ms0:/none.bin", &phantom), 0);
}

TEST_F(Faults, OccurrencesPathsAndRepeats) {
  fs::create_directories(root() / "SAVESTATE");
  // The second write to a state file fails; other files are not counted.
  const usize second = io().injectFault(IoFault::failing(IoCall::Write, "savestate", -5, 2));
  EXPECT_EQ(writeConsole("ms0:/SAVESTATE/a.bin", "a"), 1);
  EXPECT_EQ(writeConsole("ms0:/other.bin", "o"), 1);
  EXPECT_EQ(writeConsole("ms0:/SAVESTATE/b.bin", "b"), -5);
  EXPECT_EQ(writeConsole("ms0:/SAVESTATE/c.bin", "c"), 1);
  EXPECT_EQ(io().faultHits(second), 1u);

  // From the first on, every time, until cleared.
  IoFault always = IoFault::failing(IoCall::Open, "locked", -2);
  // Turns a fault that fires once into one that keeps firing from its chosen occurrence on.
  always.everyTimeAfter = true;
  const usize every = io().injectFault(always);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sceIoOpen("ms0:/locked.bin", 0x0602, 0), -2);
  io().clearFaults();
  const SceUID fd = sceIoOpen("ms0:/locked.bin", 0x0602, 0);
  EXPECT_GT(fd, 0);
  sceIoClose(fd);
  // The hit count outlives clearFaults, and the successful open after it adds nothing: still 3.
  EXPECT_EQ(io().faultHits(every), 3u);

  // Counters by kind and path.
  EXPECT_EQ(io().callCount(IoCall::Write), 4u);
  EXPECT_EQ(io().callCount(IoCall::Write, "SAVESTATE"), 3u);
  // Three injected failures and the open that worked, found by a differently cased name.
  EXPECT_EQ(io().callCount(IoCall::Open, "LOCKED.BIN"), 4u);
  io().clearCalls();
  EXPECT_EQ(io().callCount(IoCall::Open), 0u);
}

TEST_F(Faults, CallsAreRecordedWithTheirPathsSizesAndResults) {
  writeHost("r.bin", "abc");
  // Opened as R.bin while the host file is r.bin, to show that the record keeps the caller's
  // spelling.
  const SceUID fd = sceIoOpen("ms0:/R.bin", 1, 0);
  char b[8];
  sceIoRead(fd, b, 8);
  sceIoClose(fd);
  ASSERT_EQ(io().calls().size(), 3u);
  const model::IoCallRecord& read = io().calls()[1];
  EXPECT_EQ(read.call, IoCall::Read);
  EXPECT_EQ(read.path, "ms0:/R.bin");
  // The size is what the caller asked for, the result what was moved: 8 asked, 3 in the file.
  EXPECT_EQ(read.size, 8u);
  EXPECT_EQ(read.result, 3);
  EXPECT_FALSE(read.faulted);
  EXPECT_EQ(io().calls()[0].result, fd);
}

// A power cut lets the first N calls through and refuses every later one with
// no effect; a console booted again on the same stick finds what they left.
TEST(PowerCut, StopsEveryCallAfterTheNthAndTheStickKeepsWhatWasDone) {
  // One per process: the same test may run in another build at the same time.
  const fs::path stick = fs::path(::testing::TempDir()) / ("power_cut_stick_" + std::to_string(::getpid()));
  fs::remove_all(stick);
  fs::create_directories(stick / "S");
  model::ConsoleConfig config = sampleConfig();
  config.memoryStick = stick;
  {
    model::Console console(config);
    console.io().cutPowerAfter(3);
    const SceUID fd = sceIoOpen("ms0:/S/a.bin", 0x0602, 0777);  // 1
    EXPECT_GT(fd, 0);
    EXPECT_EQ(sceIoWrite(fd, "abc", 3), 3);                      // 2
    EXPECT_EQ(sceIoClose(fd), 0);                                // 3
    EXPECT_FALSE(console.io().powerCut());
    EXPECT_EQ(sceIoRename("ms0:/S/a.bin", "ms0:/S/b.bin"), model::error::kNoDevice);
    EXPECT_TRUE(console.io().powerCut());
    EXPECT_EQ(sceIoRemove("ms0:/S/a.bin"), model::error::kNoDevice);
    platform::IoStat stat;
    EXPECT_EQ(sceIoGetstat("ms0:/S/a.bin", &stat), model::error::kNoDevice);
    EXPECT_EQ(sceIoDopen("ms0:/S"), model::error::kNoDevice);
  }
  model::Console again(config);
  platform::IoStat stat;
  ASSERT_EQ(sceIoGetstat("ms0:/S/a.bin", &stat), 0);
  EXPECT_EQ(stat.size, 3);
  EXPECT_LT(sceIoGetstat("ms0:/S/b.bin", &stat), 0);
  fs::remove_all(stick);
}

}  // namespace
}  // namespace iotest
