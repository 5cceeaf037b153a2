#pragma once
// Setting the computer's clock. One interface, one backend per way the
// operating system lets a program do it; the clock CreateSystemClock() makes
// picks the one that can work each time it is asked.

#include "ClockKind.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

// The operating system's record for setting the clock; the time is UTC.
// Same fields and order as the Windows SYSTEMTIME.
struct TSystemTime
{
    std::uint16_t wYear;
    std::uint16_t wMonth;        // 1..12
    std::uint16_t wDayOfWeek;    // 0 = Sunday; ignored when setting the clock
    std::uint16_t wDay;          // 1..31
    std::uint16_t wHour;         // 0..23
    std::uint16_t wMinute;       // 0..59
    std::uint16_t wSecond;       // 0..59, leap seconds cannot be set
    std::uint16_t wMilliseconds; // 0..999
};

using TClockInstant = std::chrono::sys_time<std::chrono::microseconds>;

// Years a record may carry: the range Windows accepts, applied on every
// platform so a record means the same everywhere.
inline constexpr int kMinSystemYear = 1601;
inline constexpr int kMaxSystemYear = 30827;

// The instant the record names, or nothing when it is no valid date and time.
std::optional<TClockInstant> SystemTimeToInstant(const TSystemTime &utc) noexcept;

// What became of a request to set the clock.
struct TClockResult
{
    bool Ok = false;
    TClockKind Kind = TClockKind::Ok; // what code and tests decide by
    QString Cause;  // empty on success; otherwise the kind's sentence for the user
    QString Detail; // the system's own words for the log (quorvel.clock), never shown

    static TClockResult Success() { return {true, TClockKind::Ok, {}, {}}; }
    // `fields` fill the kind's sentence (see clockcause::CauseText).
    static TClockResult Failure(TClockKind kind, const QString &detail = {},
                                const QStringList &fields = {});
};

// The earliest time the clock is ever set to: midnight UTC of the day this program was
// built. An answer before it comes from a broken or hostile server, never from a good one.
TClockInstant ClockFloor() noexcept;

// How far past the build day a clock may plausibly be: farther, the answer is wrong
// rather than the program old.
inline constexpr std::chrono::years kPlausibleYears{15};

// The latest time the clock is ever set to: midnight UTC of the build day's date
// kPlausibleYears calendar years on (a build on 29 February gives 1 March). The ceiling
// itself may be set, the next second not.
TClockInstant ClockCeiling() noexcept;

// The computer's clock (CLOCK_REALTIME on Linux) now.
inline TClockInstant ReadComputerClock() noexcept
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

class ISystemClock
{
public:
    virtual ~ISystemClock() = default;

    // Sets the system clock to the UTC date and time of the record, milliseconds included.
    // `readAt` is the computer's clock when the record was read from its source (nothing:
    // now). A backend that cannot change the clock at once, because a password prompt
    // stands in between, moves the clock by the record's distance from that reading, so the
    // time spent at the prompt does not leave the clock behind.
    // A record that is no valid date and time, or that lies before ClockFloor() or after
    // ClockCeiling(), is refused here, before the backend or the operating system is
    // asked. A refusal is never reported as success. Each failure is logged once
    // (quorvel.clock), with its cause and detail.
    TClockResult SetSystemTime(const TSystemTime &utc,
                               std::optional<TClockInstant> readAt = std::nullopt);

    // Asks a request still waiting inside SetSystemTime (for the system bus, for the
    // user's password) to give up at once, as when its window is closing; that request
    // then fails. Nothing happens when no request is running or the backend never waits.
    virtual void Abandon() {}

    // "clock_settime", "timedate1" or "SetSystemTime"
    virtual QString BackendName() const = 0;

protected:
    // The clock that serves a request: itself, or the backend a clock that chooses picks
    // for it. Asked once per request, before anything else.
    virtual ISystemClock &Serving() { return *this; }

    // Only ever called with a valid instant within ClockFloor() .. ClockCeiling(), on the
    // clock Serving() gave. A clock that only chooses never applies anything itself.
    virtual TClockResult Apply(TClockInstant /*utc*/, TClockInstant /*readAt*/)
    {
        return TClockResult::Failure(TClockKind::NoClock);
    }

private:
    TClockResult CheckedApply(const TSystemTime &utc, TClockInstant readAt);
};

// The clock of this platform. Touches nothing (no bus, no service) until it is asked to set
// the clock; on Linux it chooses its backend then, from the privileges held at that moment.
std::unique_ptr<ISystemClock> CreateSystemClock();

#if defined(Q_OS_LINUX)
// CAP_SYS_TIME in the effective set: clock_settime will be allowed.
bool HasClockPrivilege() noexcept;
#endif
