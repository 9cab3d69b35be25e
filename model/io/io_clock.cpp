// The console's tick as a calendar date, and host file times as ticks.
//
// Days are counted in the proleptic Gregorian calendar by the usual era
// arithmetic: 400-year eras of 146097 days, years starting on 1 March so that
// the leap day falls at the end.
#include <ctime>

#include "model/io/io.h"
#include "model/io/io_internal.h"

namespace model {
namespace {

constexpr u64 kMicrosecondsPerSecond = 1'000'000;
constexpr s64 kSecondsPerDay = 86'400;
constexpr s64 kDaysPerEra = 146'097;
// Days from 0000-03-01 (the era origin) to 0001-01-01, where ticks start.
constexpr s64 kDaysFromEraOriginToTickOrigin = 306;

struct CivilDate {
  s64 year;
  u32 month;
  u32 day;
};

CivilDate civilFromDays(s64 days) {  // days since 0000-03-01
  const s64 era = (days >= 0 ? days : days - kDaysPerEra + 1) / kDaysPerEra;
  const s64 dayOfEra = days - era * kDaysPerEra;
  const s64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const s64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const s64 monthFromMarch = (5 * dayOfYear + 2) / 153;
  const u32 day = static_cast<u32>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const u32 month = static_cast<u32>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

s64 daysFromCivil(s64 year, u32 month, u32 day) {  // days since 0000-03-01
  year -= month <= 2 ? 1 : 0;
  const s64 era = (year >= 0 ? year : year - 399) / 400;
  const s64 yearOfEra = year - era * 400;
  const s64 monthFromMarch = month > 2 ? month - 3 : month + 9;
  const s64 dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  const s64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * kDaysPerEra + dayOfEra;
}

}  // namespace

platform::DateTime dateTimeFromTick(u64 tick) {
  const u64 seconds = tick / kMicrosecondsPerSecond;
  const s64 days = static_cast<s64>(seconds / kSecondsPerDay);
  const u64 secondOfDay = seconds % kSecondsPerDay;
  const CivilDate date = civilFromDays(days + kDaysFromEraOriginToTickOrigin);
  platform::DateTime time{};
  time.year = static_cast<u16>(date.year);
  time.month = static_cast<u16>(date.month);
  time.day = static_cast<u16>(date.day);
  time.hour = static_cast<u16>(secondOfDay / 3600);
  time.minute = static_cast<u16>(secondOfDay / 60 % 60);
  time.second = static_cast<u16>(secondOfDay % 60);
  time.microsecond = static_cast<u32>(tick % kMicrosecondsPerSecond);
  return time;
}

u64 tickFromDateTime(const platform::DateTime& time) {
  const s64 days = daysFromCivil(time.year, time.month, time.day) - kDaysFromEraOriginToTickOrigin;
  const s64 seconds = days * kSecondsPerDay + time.hour * 3600 + time.minute * 60 + time.second;
  return static_cast<u64>(seconds) * kMicrosecondsPerSecond + time.microsecond;
}

u64 tickFromHostTime(const struct timespec& time) {
  const s64 microseconds = static_cast<s64>(time.tv_sec) * 1'000'000 + time.tv_nsec / 1000;
  const s64 tick = static_cast<s64>(kUnixEpochTick) + microseconds;
  return tick < 0 ? 0 : static_cast<u64>(tick);
}

struct timespec hostTimeFromTick(u64 tick) {
  const s64 microseconds = static_cast<s64>(tick) - static_cast<s64>(kUnixEpochTick);
  s64 seconds = microseconds / 1'000'000;
  s64 rest = microseconds % 1'000'000;
  if (rest < 0) {
    rest += 1'000'000;
    --seconds;
  }
  struct timespec time{};
  time.tv_sec = static_cast<time_t>(seconds);
  time.tv_nsec = static_cast<long>(rest * 1000);
  return time;
}

void fillTimes(platform::IoStat& stat, u64 tick) {
  // The host keeps one reliable time per file; FAT's creation and access
  // times show the same.
  stat.modificationTime = dateTimeFromTick(tick);
  stat.creationTime = stat.modificationTime;
  stat.accessTime = stat.modificationTime;
}

}  // namespace model
