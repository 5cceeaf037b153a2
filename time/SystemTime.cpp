/*
 * Converts between the clock record and a microsecond instant. SystemTimeToInstant checks the year
 * bounds, the calendar date and each time field, then adds the parts together. SystemTimeOf floors
 * the instant to its day and its millisecond, and fills in the day of the week, which the reverse
 * conversion never reads.
 */
#include "SystemTime.h"

#include <cassert>

namespace quorvel {

std::optional<TClockInstant> SystemTimeToInstant(const TSystemTime &utc) noexcept
{
    using namespace std::chrono;

    // Checked before the date is built, so a record outside the range Windows accepts gives
    // nothing on every platform.
    if (utc.wYear < kMinSystemYear || utc.wYear > kMaxSystemYear)
        return std::nullopt;
    const year_month_day date{year{utc.wYear}, month{utc.wMonth}, day{utc.wDay}};
    // Examples: 2023-02-29 fails ok(), and wSecond 60 fails the field check; each yields nothing.
    // wDayOfWeek is not checked.
    if (!date.ok() || utc.wHour > 23 || utc.wMinute > 59 || utc.wSecond > 59 ||
        utc.wMilliseconds > 999)
        return std::nullopt;

    return TClockInstant{sys_days{date}} + hours{utc.wHour} + minutes{utc.wMinute} +
           seconds{utc.wSecond} + milliseconds{utc.wMilliseconds};
}

TSystemTime SystemTimeOf(TClockInstant utc) noexcept
{
    using namespace std::chrono;

    // Flooring rather than truncating: for an instant before 1970 this takes the earlier day, so
    // the time of day stays non-negative.
    const sys_days date = floor<days>(utc);
    const year_month_day ymd{date};
    assert(int(ymd.year()) >= kMinSystemYear && int(ymd.year()) <= kMaxSystemYear);
    // Example: 12:00:00.123456 becomes 123 ms; the remaining microseconds are dropped.
    const hh_mm_ss<milliseconds> time{floor<milliseconds>(utc - date)};
    return {.wYear = static_cast<std::uint16_t>(int(ymd.year())),
            .wMonth = static_cast<std::uint16_t>(unsigned(ymd.month())),
            .wDayOfWeek = static_cast<std::uint16_t>(weekday{date}.c_encoding()),
            .wDay = static_cast<std::uint16_t>(unsigned(ymd.day())),
            .wHour = static_cast<std::uint16_t>(time.hours().count()),
            .wMinute = static_cast<std::uint16_t>(time.minutes().count()),
            .wSecond = static_cast<std::uint16_t>(time.seconds().count()),
            .wMilliseconds = static_cast<std::uint16_t>(time.subseconds().count())};
}

} // namespace quorvel
