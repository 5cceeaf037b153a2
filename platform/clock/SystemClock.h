#pragma once
// Setting the computer's clock. One interface, one backend per way the operating system
// lets a program do it; the clock CreateSystemClock() makes picks the one that can work
// each time it is asked. Which times may be set is decided before, by the rule in
// SettableTime.h: a backend is only ever handed a time that passed it.

#include "ClockKind.h"
#include "SettableTime.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

using TClockInstant = quorvel::TClockInstant;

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

// The computer's clock (CLOCK_REALTIME on Linux) now.
inline TClockInstant ReadComputerClock() noexcept
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

class ISystemClock;

// The one way to set the clock from the settable-time rule's decision: to its time, or,
// when it refused, a failure with the rule's cause, logged (quorvel.clock) as a backend's
// failure is. `readAt` as ISystemClock::SetSystemTime takes it.
TClockResult SetClockFrom(ISystemClock &clock, const quorvel::TSettableDecision &decision,
                          std::optional<TClockInstant> readAt = std::nullopt);
// A refusal of the rule, not logged, for a backend whose own judge applied it (the Windows
// helper): the request logs it once, as any backend failure. Precondition: kind is not
// Settable.
TClockResult RuleRefusal(quorvel::TSettableKind kind, const QString &detail = {});

class ISystemClock
{
public:
    virtual ~ISystemClock() = default;

    // Sets the system clock to `time`, microseconds included. `readAt` is the computer's
    // clock when the time was read from its source (nothing: now). A backend that cannot
    // change the clock at once, because a password prompt or a confirmation stands in
    // between, moves the clock by the time's distance from that reading, so the time spent
    // there does not leave the clock behind. A refusal is never reported as success. Each
    // failure is logged once (quorvel.clock), with its cause and detail.
    TClockResult SetSystemTime(const quorvel::TSettableTime &time,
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

    // Called on the clock Serving() gave. A clock that only chooses never applies anything
    // itself.
    virtual TClockResult Apply(const quorvel::TSettableTime & /*time*/, TClockInstant /*readAt*/)
    {
        return TClockResult::Failure(TClockKind::NoClock);
    }
};

// The clock of this platform. Touches nothing (no bus, no service) until it is asked to set
// the clock; on Linux it chooses its backend then, from the privileges held at that moment.
std::unique_ptr<ISystemClock> CreateSystemClock();
