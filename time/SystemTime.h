#pragma once
// The operating system's record for setting the clock, in UTC, and the instant it names.
// Same fields and order as the Windows SYSTEMTIME, so the Windows clocks read and fill it
// alike: the helper reads its clock as one and both set the clock from one. Plain C++.

#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvel {

// A moment on the computer's clock (UTC), to the microsecond.
using TClockInstant = std::chrono::sys_time<std::chrono::microseconds>;

struct TSystemTime
{
    std::uint16_t wYear;
    std::uint16_t wMonth;        // 1..12
    std::uint16_t wDayOfWeek;    // 0 = Sunday; ignored when read
    std::uint16_t wDay;          // 1..31
    std::uint16_t wHour;         // 0..23
    std::uint16_t wMinute;       // 0..59
    std::uint16_t wSecond;       // 0..59, leap seconds cannot be set
    std::uint16_t wMilliseconds; // 0..999
};

// Years a record may carry: the range Windows accepts, applied on every platform so a
// record means the same everywhere.
inline constexpr int kMinSystemYear = 1601;
inline constexpr int kMaxSystemYear = 30827;

// The instant the record names, or nothing when it is no valid date and time.
std::optional<TClockInstant> SystemTimeToInstant(const TSystemTime &utc) noexcept;

// The record of an instant, milliseconds truncated, day of the week filled.
// Precondition: the instant's year lies within kMinSystemYear .. kMaxSystemYear.
TSystemTime SystemTimeOf(TClockInstant utc) noexcept;

} // namespace quorvel
