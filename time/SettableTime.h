#pragma once
// Which times the clock may be set to: the one rule, asked once before any clock backend,
// by the window for a server's answer and by the Windows helper for its own clock moved
// by an offset. A backend takes only a TSettableTime, which nothing but this rule makes.
// Plain C++, no I/O.

#include "SystemTime.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvel {

enum class TSettableKind
{
    Settable,
    UnknownTime,    // the server answered 0: it does not know the time
    BeforeBuildDay, // before ClockFloor(): from a broken or hostile server, never a good one
    TooFarAhead,    // after ClockCeiling(): the answer is wrong rather than the program old
};

// What a time server answers when it does not know the time.
inline constexpr std::uint32_t kUnknownServerTime = 0;

// How far past the build day a clock may plausibly be.
inline constexpr std::chrono::years kPlausibleYears{15};

// The earliest time the clock is ever set to: midnight UTC of the build day.
constexpr TClockInstant ClockFloor(std::chrono::sys_days buildDay) noexcept
{
    return TClockInstant{buildDay};
}

// The latest time the clock is ever set to: midnight UTC of the build day's date
// kPlausibleYears calendar years on (a build on 29 February gives 1 March). The ceiling
// itself may be set, the next microsecond not.
constexpr TClockInstant ClockCeiling(std::chrono::sys_days buildDay) noexcept
{
    using namespace std::chrono;
    const year_month_day date{buildDay};
    // Counted from the first of the month, so a 29 February with no match rolls over.
    return TClockInstant{sys_days{(date.year() + kPlausibleYears) / date.month() / 1} +
                         (date.day() - day{1})};
}

// A time that passed the rule.
class TSettableTime
{
public:
    TClockInstant Utc() const noexcept { return FUtc; }

private:
    explicit constexpr TSettableTime(TClockInstant utc) noexcept : FUtc(utc) {}
    friend struct TSettableDecision;

    TClockInstant FUtc;
};

struct TSettableDecision
{
    TSettableKind Kind;
    std::optional<TSettableTime> Time; // present exactly when Kind is Settable

    // The decision for a moment on the clock.
    static TSettableDecision ForInstant(TClockInstant utc, std::chrono::sys_days buildDay) noexcept;
    // The decision for a server's answer: 0 is never settable, whatever era it would fall in.
    static TSettableDecision ForServerSeconds(std::uint32_t serverSeconds,
                                              std::chrono::sys_days buildDay) noexcept;
};

// The day this program was built, in UTC: the build's SOURCE_DATE_EPOCH or last commit.
std::chrono::sys_days BuildDay() noexcept;

} // namespace quorvel
