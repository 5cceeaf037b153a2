#include "TimedateClock.h"

#include "BoundedWait.h"
#include "BusReach.h"
#include "ClockCauses.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <atomic>
#include <memory>

namespace {

const QString kService = QStringLiteral("org.freedesktop.timedate1");
const QString kPath = QStringLiteral("/org/freedesktop/timedate1");
const QString kInterface = QStringLiteral("org.freedesktop.timedate1");
const QString kSetTime = QStringLiteral("SetTime");

// The refusals systemd-timedated and the bus daemon answer SetTime with.
QString CauseOf(const QString &errorName)
{
    static const QString kDBus = QStringLiteral("org.freedesktop.DBus.Error.");
    if (errorName == QLatin1String("org.freedesktop.timedate1.AutomaticTimeSyncEnabled"))
        return clockcause::AutomaticSync();
    if (!errorName.startsWith(kDBus))
        return clockcause::ServiceRefused();

    const QString name = errorName.mid(kDBus.size());
    if (name == QLatin1String("AccessDenied") || name == QLatin1String("AuthFailed"))
        return clockcause::PasswordDeclined();
    if (name == QLatin1String("InteractiveAuthorizationRequired"))
        return clockcause::NoPasswordAgent();
    if (name == QLatin1String("NoReply") || name == QLatin1String("Timeout") ||
        name == QLatin1String("TimedOut"))
        return clockcause::PasswordTimedOut();
    if (name == QLatin1String("ServiceUnknown") || name == QLatin1String("NameHasNoOwner"))
        return clockcause::NoTimeService();
    if (name == QLatin1String("Disconnected") || name == QLatin1String("NoServer") ||
        name == QLatin1String("NoNetwork"))
        return clockcause::BusLost();
    if (name == QLatin1String("InvalidArgs"))
        return clockcause::TimeRejected();
    return clockcause::ServiceRefused();
}

// Nothing of the clock object is touched here: its owner may be gone once a wait returns.
TClockResult SendSetTime(const QDBusConnection &bus, TClockInstant utc,
                         std::chrono::milliseconds replyTimeout, TBoundedWait &wait)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, kSetTime);
    const bool relative = false;
    const bool interactive = true;
    call << static_cast<qlonglong>(utc.time_since_epoch().count()) << relative << interactive;
    call.setInteractiveAuthorizationAllowed(interactive);

    QDBusPendingCall pending = bus.asyncCall(call, static_cast<int>(replyTimeout.count()));
    if (!pending.isFinished()) {
        // Qt's own time-out answers NoReply at replyTimeout; the wait's bound is a backstop.
        QDBusPendingCallWatcher watcher(pending);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait,
                         &TBoundedWait::Finish);
        switch (wait.EnterUntil([&] { return pending.isFinished(); },
                                QDeadlineTimer(replyTimeout + std::chrono::seconds(1)))) {
        case TBoundedWait::TEnd::Finished:
            break;
        case TBoundedWait::TEnd::TimedOut:
            return TClockResult::Failure(clockcause::PasswordTimedOut(),
                                         QStringLiteral("SetTime: no reply"));
        case TBoundedWait::TEnd::Abandoned:
        case TBoundedWait::TEnd::Quitting:
        case TBoundedWait::TEnd::Refused:
            return TClockResult::Failure(clockcause::Abandoned(),
                                         QStringLiteral("SetTime: reply no longer awaited"));
        }
    }
    if (pending.isError()) {
        const QDBusError error = pending.error();
        return TClockResult::Failure(
            CauseOf(error.name()),
            QStringLiteral("SetTime: %1 %2").arg(error.name(), error.message()));
    }
    return TClockResult::Success();
}

TClockResult SendOn(const QDBusConnection &bus, TClockInstant utc,
                    std::chrono::milliseconds replyTimeout, TBoundedWait &wait)
{
    if (!bus.isConnected())
        return TClockResult::Failure(clockcause::NoBus(), QStringLiteral("bus not connected: ") +
                                                              bus.lastError().message());
    return SendSetTime(bus, utc, replyTimeout, wait);
}

// A connection of its own per request: nothing is left open between requests, and a bus
// restarted meanwhile is found again.
TClockResult SendOnOwnConnection(const QString &configuredAddress, TClockInstant utc,
                                 std::chrono::milliseconds replyTimeout, TBoundedWait &wait)
{
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("quorvel-clock-%1").arg(++serial);
    const QString address = configuredAddress.isEmpty() ? SystemBusAddress() : configuredAddress;
    if (TClockResult reach = ReachBus(address, name, TTimedateClock::kConnectTimeout, wait);
        !reach.Ok)
        return reach;
    const TClockResult result = SendSetTime(QDBusConnection(name), utc, replyTimeout, wait);
    QDBusConnection::disconnectFromBus(name);
    return result;
}

} // namespace

TTimedateClock::TTimedateClock(const QString &address, std::chrono::milliseconds replyTimeout)
    : FAddress(address), FReplyTimeout(replyTimeout)
{
}

TTimedateClock::TTimedateClock(const QDBusConnection &bus, std::chrono::milliseconds replyTimeout)
    : FBus(bus), FReplyTimeout(replyTimeout)
{
}

void TTimedateClock::Abandon()
{
    if (const std::shared_ptr<TBoundedWait> wait = FRunning.lock())
        wait->Abandon();
}

TClockResult TTimedateClock::Apply(TClockInstant utc)
{
    const std::chrono::milliseconds replyTimeout = FReplyTimeout;
    // Held here: the request may outlive the clock.
    const auto wait = std::make_shared<TBoundedWait>();
    FRunning = wait;
    return FBus ? SendOn(*FBus, utc, replyTimeout, *wait)
                : SendOnOwnConnection(FAddress, utc, replyTimeout, *wait);
}
