// File times: the console's clock for what the model writes, host times for
// what was there before, and the calendar they are shown in.
#include <fcntl.h>
#include <sys/stat.h>

#include "io_fixture.h"
#include "model/kernel/kernel_errors.h"

namespace iotest {
namespace {

// Checks the conversion between ticks and calendar dates, then uses it to check the times that
// sceIoGetstat reports. The calendar tests call the conversions directly, with no console. The
// file tests boot a console at a fixed date, so the expected times are known, and advance its
// clock explicitly where two writes must differ. Dates are compared as text, so a failure prints
// both in readable form.
platform::DateTime date(u16 year, u16 month, u16 day, u16 hour, u16 minute, u16 second,
                        u32 microsecond = 0) {
  return {year, month, day, hour, minute, second, microsecond};
}

std::string show(const platform::DateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%06u", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.microsecond);
  return text;
}

TEST(Calendar, TicksAreMicrosecondsSinceTheFirstDayOfYearOne) {
  struct Case {
    u64 tick;
    platform::DateTime expected;
  };
  // 24 * 3600 seconds of 1,000,000 microseconds each.
  constexpr u64 kDay = 86'400'000'000ULL;
  const Case cases[] = {
      {0, date(1, 1, 1, 0, 0, 0)},
      {kDay * 31 + 1, date(1, 2, 1, 0, 0, 0, 1)},
      {model::kUnixEpochTick, date(1970, 1, 1, 0, 0, 0)},
      {model::kUnixEpochTick - 1, date(1969, 12, 31, 23, 59, 59, 999999)},
      // 2000 is a leap year (divisible by 400), 1900 and 2100 are not.
      {model::kUnixEpochTick + 951'782'400'000'000ULL, date(2000, 2, 29, 0, 0, 0)},
      {model::kUnixEpochTick + 951'868'800'000'000ULL, date(2000, 3, 1, 0, 0, 0)},
      {model::kUnixEpochTick + 1'709'164'800'000'000ULL, date(2024, 2, 29, 0, 0, 0)},
      {model::kUnixEpochTick + 1'797'820'584'000'000ULL, date(2026, 12, 21, 2, 36, 24)},
  };
  // Each case is converted both ways, so an error in one direction cannot be hidden by the
  // opposite error in the other.
  for (const Case& c : cases) {
    EXPECT_EQ(show(model::dateTimeFromTick(c.tick)), show(c.expected)) << c.tick;
    EXPECT_EQ(model::tickFromDateTime(c.expected), c.tick) << show(c.expected);
  }
  // One day before 1 March 1900 is 28 February, because 1900 has no leap day.
  EXPECT_EQ(show(model::dateTimeFromTick(model::tickFromDateTime(date(1900, 3, 1, 0, 0, 0)) - kDay)),
            show(date(1900, 2, 28, 0, 0, 0)));
  // Every day of four centuries survives the round trip.
  const u64 start = model::tickFromDateTime(date(1900, 1, 1, 12, 0, 0));
  // 400 * 365 + 97 leap days = 146,097 days, after which the Gregorian calendar repeats.
  for (u64 day = 0; day < 146'097; ++day) {
    const u64 tick = start + day * kDay;
    ASSERT_EQ(model::tickFromDateTime(model::dateTimeFromTick(tick)), tick) << day;
  }
}

class FileTimes : public IoTest {
 protected:
  // Static because it runs before the base class is constructed, when there is no object yet to
  // call it on.
  static model::ConsoleConfig withBootTime() {
    model::ConsoleConfig config = sampleConfig();
    config.bootTick = model::tickFromDateTime(date(2026, 12, 21, 2, 36, 24));
    return config;
  }
  FileTimes() : IoTest(withBootTime()) {}

  // A failed call is reported with its path but does not stop the test; the caller then gets the
  // zeroed record.
  platform::IoStat stat(const char* path) {
    platform::IoStat s{};
    EXPECT_EQ(sceIoGetstat(path, &s), 0) << path;
    return s;
  }
};

TEST_F(FileTimes, WhatTheModelWritesShowsTheConsolesClock) {
  ASSERT_EQ(writeConsole("ms0:/PSP/a.bin", std::string(1'500'000, 'x')), 1'500'000);
  const platform::IoStat a = stat("ms0:/psp/A.BIN");
  EXPECT_EQ(a.size, 1'500'000);
  EXPECT_EQ(a.mode, model::kStatModeFile | model::kStatModeAllAccess);
  // The comparison includes microseconds, so it relies on the clock standing where it was when the
  // file was written.
  EXPECT_EQ(show(a.modificationTime), show(model::dateTimeFromTick(io().clockTick())));
  EXPECT_EQ(a.modificationTime.day, 21);
  EXPECT_EQ(a.modificationTime.month, 12);
  EXPECT_EQ(a.modificationTime.hour, 2);
  EXPECT_EQ(a.modificationTime.minute, 36);
  EXPECT_EQ(a.modificationTime.second, 24);
}

TEST_F(FileTimes, LaterWritesShowTheLaterClockAndFoldersKeepTheirOwn) {
  ASSERT_EQ(sceIoMkdir("ms0:/PSP/SAVESTATE", 0777), 0);
  // Taken before any file is created inside; the check further down expects the same time after
  // two files were added.
  const platform::DateTime made = stat("ms0:/PSP/SAVESTATE").modificationTime;
  ASSERT_EQ(writeConsole("ms0:/PSP/SAVESTATE/a.bin", "a"), 1);
  // Moves the console's clock by five million microseconds, the exact difference expected between
  // the two files.
  console.runFor(5'000'000);
  ASSERT_EQ(writeConsole("ms0:/PSP/SAVESTATE/b.bin", "b"), 1);
  const u64 first = model::tickFromDateTime(stat("ms0:/PSP/SAVESTATE/a.bin").modificationTime);
  const u64 second = model::tickFromDateTime(stat("ms0:/PSP/SAVESTATE/b.bin").modificationTime);
  EXPECT_EQ(second - first, 5'000'000u);
  EXPECT_EQ(show(stat("ms0:/PSP/SAVESTATE").modificationTime), show(made));

  // A rename keeps the time; opening without writing changes nothing.
  ASSERT_EQ(sceIoRename("ms0:/PSP/SAVESTATE/a.bin", "ms0:/PSP/SAVESTATE/c.bin"), 0);
  // The clock is now five seconds past the file's time, so an open that refreshed the time would
  // show.
  sceIoClose(sceIoOpen("ms0:/PSP/SAVESTATE/c.bin", platform::kIoReadWrite, 0));
  EXPECT_EQ(model::tickFromDateTime(stat("ms0:/PSP/SAVESTATE/c.bin").modificationTime), first);
}

TEST_F(FileTimes, FilesAlreadyOnTheStickKeepTheirHostTimes) {
  writeHost("old.txt", "old");
  // utimensat takes the access time first and the modification time second. Just the second has a
  // fraction, 250,000,000 ns = 250,000 microseconds, so mixing them up would show.
  const struct timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 250'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root() / "old.txt").c_str(), times, 0), 0);
  EXPECT_EQ(show(stat("ms0:/old.txt").modificationTime), show(date(2023, 11, 14, 22, 13, 20, 250000)));
}

TEST_F(FileTimes, StatusOfFoldersAndMissingNames) {
  const platform::IoStat folder = stat("ms0:/PSP");
  EXPECT_EQ(folder.mode & model::kStatModeDirectory, model::kStatModeDirectory);
  EXPECT_EQ(folder.attribute, model::kStatAttributeDirectory);
  platform::IoStat s{};
  EXPECT_EQ(sceIoGetstat("ms0:/nothing.bin", &s), model::error::kNoEntry);
  // A null record gives kBadAddress, whereas a null path to sceIoOpen gives kInvalidArgument.
  EXPECT_EQ(sceIoGetstat("ms0:/PSP", nullptr), model::error::kBadAddress);
  // The disc's files show the time the console booted.
  EXPECT_EQ(show(stat("disc0:/UMD_DATA.BIN").modificationTime),
            show(date(2026, 12, 21, 2, 36, 24)));
}

}  // namespace
}  // namespace iotest
