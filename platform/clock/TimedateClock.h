#pragma once
// Asks systemd-timedated over the system bus to set the clock, so a desktop user without
// CAP_SYS_TIME gets polkit's password prompt instead of a refusal. The bus is reached only
// when the clock is set, and every wait on it is bounded.

#include "BoundedWait.h"
#include "SystemClock.h"

#include <QString>
#include <chrono>
#include <memory>

class TTimedateClock final : public ISystemClock
{
public:
    // A bus daemon that answers at all answers a handshake at once.
    static constexpr std::chrono::milliseconds kConnectTimeout = std::chrono::seconds(5);
    // timedated itself gives up on an open password prompt after 25 s.
    static constexpr std::chrono::milliseconds kReplyTimeout = std::chrono::seconds(30);

    // Reaches the system bus each time the clock is set.
    TTimedateClock() = default;
    // Reaches the bus at `address` each time the clock is set.
    explicit TTimedateClock(const QString &address,
                            std::chrono::milliseconds replyTimeout = kReplyTimeout);

    QString BackendName() const override { return QStringLiteral("timedate1"); }
    // Ends the running request's wait for the bus or the password prompt at once.
    void Abandon() override;

protected:
    // Waits in nested event loops, so windows keep painting and other events (including
    // user input) are delivered meanwhile; callers must not start a second request from
    // that input.
    TClockResult Apply(const quorvel::TSettableTime &time, TClockInstant readAt) override;

private:
    QString FAddress; // empty: the system bus
    std::chrono::milliseconds FReplyTimeout = kReplyTimeout;
    std::weak_ptr<TBoundedWait> FRunning; // the waits of the request in progress, if any
};
