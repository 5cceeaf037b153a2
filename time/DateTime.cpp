/*
 * Splits a date-time value back into calendar fields. The day count and its fraction become one
 * rounded count of milliseconds since day 0; the whole days of that count give the date through
 * DateOfDayNumber, and the remainder gives the time of day.
 */
#include "DateTime.h"

#include <cmath>

namespace quorvel {

DateTimeFields DecodeDateTime(TDateTime value) noexcept
{
    using namespace std::chrono;
    [[maybe_unused]] constexpr auto kEndOfRange =
        static_cast<TDateTime>(DayNumber(year_month_day{kLastSupportedDay + days{1}}));
    // The bound is the day number after 9999-12-31, 2958466. It is marked maybe_unused because the
    // assert is compiled out when NDEBUG is set.
    assert(value >= 0 && value < kEndOfRange);

    // Up to ~2.6e14 ms over the supported range: the product still resolves 1/32 ms.
    const std::int64_t totalMs = std::llround(value * static_cast<TDateTime>(kMillisecondsPerDay));
    // Example: 1.5 gives 129,600,000 ms, which is day 1 and 43,200,000 ms, or 12:00:00.000. A
    // value within half a millisecond below 2.0 rounds to 172,800,000 ms, which is day 2 at 00:00.
    const std::int64_t dayNumber = totalMs / kMillisecondsPerDay;
    const hh_mm_ss<milliseconds> time{milliseconds{totalMs % kMillisecondsPerDay}};
    const year_month_day date = DateOfDayNumber(dayNumber);

    return DateTimeFields{
        .Year = static_cast<int>(date.year()),
        .Month = static_cast<unsigned>(date.month()),
        .Day = static_cast<unsigned>(date.day()),
        .Hour = static_cast<unsigned>(time.hours().count()),
        .Minute = static_cast<unsigned>(time.minutes().count()),
        .Second = static_cast<unsigned>(time.seconds().count()),
        .Millisecond = static_cast<unsigned>(time.subseconds().count()),
    };
}

} // namespace quorvel
