// A time server's answer under libFuzzer: four bytes, as the time client combines them,
// through the era arithmetic to the calendar fields and the settable-time decision. The
// input's next four bytes, when present, pick the build day the decision is made against.
// Each property is checked against arithmetic of its own, not the code under test: the
// calendar by the Julian day number (Fliegel and Van Flandern), the range by counting
// months. A broken property prints what broke and aborts, so libFuzzer keeps the input.

#include "DateTime.h"
#include "ServerTime.h"
#include "SettableTime.h"
#include "SystemTime.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kJulianDayOfUnixEpoch = 2'440'588;
// Build days the input may pick: 2000-01-01 .. about 2100, as days since 1970.
constexpr std::int64_t kFirstBuildDay = 10'957;
constexpr std::int64_t kBuildDaySpan = 36'525;

struct TDate
{
    std::int64_t Year;
    std::int64_t Month;
    std::int64_t Day;
};

[[noreturn]] void Broken(const char *property, std::uint32_t answer, std::int64_t buildDay)
{
    std::fprintf(stderr, "\nbroken: %s\nanswer: 0x%08" PRIx32 ", build day: %" PRId64 "\n",
                 property, answer, buildDay);
    std::abort();
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Fliegel and Van Flandern (1968): Gregorian date of a Julian day number.
TDate DateOfJulianDay(std::int64_t jd)
{
    std::int64_t l = jd + 68'569;
    const std::int64_t n = 4 * l / 146'097;
    l -= (146'097 * n + 3) / 4;
    const std::int64_t i = 4000 * (l + 1) / 1'461'001;
    l = l - 1461 * i / 4 + 31;
    const std::int64_t j = 80 * l / 2447;
    const std::int64_t day = l - 2447 * j / 80;
    l = j / 11;
    return {100 * (n - 49) + i + l, j + 2 - 12 * l, day};
}

// Its inverse, for the ceiling: the Julian day number of a Gregorian date.
std::int64_t JulianDayOf(TDate d)
{
    const std::int64_t a = (14 - d.Month) / 12;
    const std::int64_t y = d.Year + 4800 - a;
    const std::int64_t m = d.Month + 12 * a - 3;
    return d.Day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32'045;
}

bool IsLeap(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool SameFields(const quorvel::CalendarFields &fields, std::int64_t unixSeconds)
{
    const std::int64_t days = FloorDiv(unixSeconds, kSecondsPerDay);
    const std::int64_t second = unixSeconds - days * kSecondsPerDay;
    const TDate date = DateOfJulianDay(days + kJulianDayOfUnixEpoch);
    return fields.Year == date.Year && fields.Month == date.Month && fields.Day == date.Day &&
           fields.Hour == second / 3600 && fields.Minute == second / 60 % 60 &&
           fields.Second == second % 60;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    // First byte most significant, as the time client reads the answer.
    const std::uint32_t answer = std::uint32_t{data[0]} << 24 | std::uint32_t{data[1]} << 16 |
                                 std::uint32_t{data[2]} << 8 | std::uint32_t{data[3]};
    std::int64_t buildDay = kFirstBuildDay;
    if (size >= 8)
        buildDay += (std::int64_t{data[4]} << 24 | std::int64_t{data[5]} << 16 |
                     std::int64_t{data[6]} << 8 | std::int64_t{data[7]}) %
                    kBuildDaySpan;

    // The era: top bit set counts from 1900, clear from the wrap in 2036.
    const std::int64_t unixSeconds = quorvel::ServerSecondsToUnix(answer);
    const std::int64_t expectedUnix =
        (answer & 0x8000'0000u ? std::int64_t{answer} : std::int64_t{answer} + (1LL << 32)) -
        2'208'988'800;
    if (unixSeconds != expectedUnix)
        Broken("the era mapping", answer, buildDay);

    const quorvel::CalendarFields utc = quorvel::UtcFields(answer);
    if (!SameFields(utc, unixSeconds))
        Broken("the UTC fields against the Julian day number", answer, buildDay);
    const quorvel::CalendarFields local = quorvel::LocalFields(answer);
    if (!SameFields(local, unixSeconds + 9 * 3600))
        Broken("the UTC+9 fields against the Julian day number", answer, buildDay);
    const quorvel::DateTimeFields decoded =
        quorvel::DecodeDateTime(quorvel::FieldsToDateTime(local));
    if (decoded.Year != local.Year || decoded.Month != local.Month || decoded.Day != local.Day ||
        decoded.Hour != local.Hour || decoded.Minute != local.Minute ||
        decoded.Second != local.Second || decoded.Millisecond != 0)
        Broken("the date-time value does not give the local fields back", answer, buildDay);

    // The range: the build day's midnight to the same date 15 years on (29 February to
    // 1 March), both ends settable.
    const TDate built = DateOfJulianDay(buildDay + kJulianDayOfUnixEpoch);
    const TDate onward = built.Month == 2 && built.Day == 29 && !IsLeap(built.Year + 15)
                             ? TDate{built.Year + 15, 3, 1}
                             : TDate{built.Year + 15, built.Month, built.Day};
    const std::int64_t floor = buildDay * kSecondsPerDay;
    const std::int64_t ceiling = (JulianDayOf(onward) - kJulianDayOfUnixEpoch) * kSecondsPerDay;

    using namespace std::chrono;
    const quorvel::TSettableDecision decision =
        quorvel::TSettableDecision::ForServerSeconds(answer, sys_days{days{buildDay}});
    using K = quorvel::TSettableKind;
    const K expected = answer == 0             ? K::UnknownTime
                       : unixSeconds < floor   ? K::BeforeBuildDay
                       : unixSeconds > ceiling ? K::TooFarAhead
                                               : K::Settable;
    if (decision.Kind != expected)
        Broken("the settable-time decision", answer, buildDay);
    if (decision.Time.has_value() != (decision.Kind == K::Settable))
        Broken("a time handed over with a refusal, or none with a settable answer", answer,
               buildDay);
    if (decision.Time) {
        const std::int64_t set =
            duration_cast<seconds>(decision.Time->Utc().time_since_epoch()).count();
        if (set != unixSeconds || set < floor || set > ceiling)
            Broken("a settable time other than the answer's, or outside the range", answer,
                   buildDay);
        // The record Windows is handed names the same second.
        const quorvel::TSystemTime record = quorvel::SystemTimeOf(decision.Time->Utc());
        if (quorvel::SystemTimeToInstant(record) != decision.Time->Utc())
            Broken("the record of a settable time names another instant", answer, buildDay);
    }
    return 0;
}
