/*
 * Applies the settable-time rule. An instant passes only from midnight UTC of the build day
 * through the same date kPlausibleYears calendar years on, with both ends included. A server's
 * answer is first checked for the unknown-time 0, then converted to Unix seconds and judged as an
 * instant.
 */
#include "SettableTime.h"

#include "ServerTime.h"

namespace quorvel {
namespace {

using namespace std::chrono;

// These checks pin the ceiling. An ordinary date keeps its day, and the year-end case stays in its
// year. Since 2039 has no 29 February, a build on 2024-02-29 rolls over to 2039-03-01.
static_assert(ClockCeiling(sys_days{2026y / 5 / 10}) == TClockInstant{sys_days{2041y / 5 / 10}});
static_assert(ClockCeiling(sys_days{2024y / 2 / 29}) == TClockInstant{sys_days{2039y / 3 / 1}});
static_assert(ClockCeiling(sys_days{2025y / 12 / 31}) == TClockInstant{sys_days{2040y / 12 / 31}});

} // namespace

TSettableDecision TSettableDecision::ForInstant(TClockInstant utc, sys_days buildDay) noexcept
{
    if (utc < ClockFloor(buildDay))
        return {TSettableKind::BeforeBuildDay, std::nullopt};
    if (utc > ClockCeiling(buildDay))
        return {TSettableKind::TooFarAhead, std::nullopt};
    return {TSettableKind::Settable, TSettableTime{utc}};
}

TSettableDecision TSettableDecision::ForServerSeconds(std::uint32_t serverSeconds,
                                                      sys_days buildDay) noexcept
{
    // Judged on the server's own count: the era mapping reads 0 as 2036-02-07.
    if (serverSeconds == kUnknownServerTime)
        return {TSettableKind::UnknownTime, std::nullopt};
    // Any nonzero count goes through the era mapping, so a count with the top bit clear lands
    // after 2036-02-07.
    return ForInstant(TClockInstant{seconds{ServerSecondsToUnix(serverSeconds)}}, buildDay);
}

// Flooring to whole days means a build at 23:59 UTC still yields that day, so ClockFloor is that
// day's midnight.
sys_days BuildDay() noexcept
{
    // QUORVEL_BUILD_EPOCH: Unix seconds of the build, set by the build system.
    return floor<days>(sys_seconds{seconds{QUORVEL_BUILD_EPOCH}});
}

} // namespace quorvel
