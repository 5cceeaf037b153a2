#include "TimedateClock.h"

#include "BoundedWait.h"
#include "BusReach.h"
#include "ClockCauses.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <atomic>
#include <memory>
#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.timedate1");
const QString kPath = QStringLiteral("/org/freedesktop/timedate1");
const QString kInterface = QStringLiteral("org.freedesktop.timedate1");
const QString kSetTime = QStringLiteral("SetTime");
const QString kAuthorisationService = QStringLiteral("org.freedesktop.PolicyKit1");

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

// timedated refuses with the same AccessDenied whether the password failed or there is no
// polkit to ask; only the bus can tell them apart. The bus daemon answers this at once.
// Root is let through without polkit, so its refusal is always timedated's own.
bool HasAuthorisationService(const QDBusConnection &bus)
{
    if (::geteuid() == 0)
        return true;
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("NameHasOwner"))
                     << kAuthorisationService,
                 QDBus::Block, static_cast<int>(TTimedateClock::kConnectTimeout.count()));
    // Unknown counts as present: the password's cause is then the one shown.
    return reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toBool();
}

// Nothing of the clock object is touched here: its owner may be gone once a wait returns.
TClockResult SendSetTime(const QDBusConnection &bus, TClockInstant utc, TClockInstant readAt,
                         std::chrono::milliseconds replyTimeout, TWaitCanceller &canceller)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, kSetTime);
    // An offset, which timedated adds to the clock once the password is accepted; an
    // absolute time would be applied as it stood before the prompt.
    const bool relative = true;
    const bool interactive = true;
    call << static_cast<qlonglong>((utc - readAt).count()) << relative << interactive;
    call.setInteractiveAuthorizationAllowed(interactive);

    QDBusPendingCall pending = bus.asyncCall(call, static_cast<int>(replyTimeout.count()));
    if (!pending.isFinished()) {
        // Qt's own time-out answers NoReply at replyTimeout; the wait's bound is a backstop.
        QDBusPendingCallWatcher watcher(pending);
        TBoundedWait wait(replyTimeout + std::chrono::seconds(1), canceller);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait,
                         &TBoundedWait::Finish);
        switch (wait.Exec()) {
        case TBoundedWait::TEnd::Finished:
            break;
        case TBoundedWait::TEnd::TimedOut:
            return TClockResult::Failure(clockcause::PasswordTimedOut(),
                                         QStringLiteral("SetTime: no reply"));
        case TBoundedWait::TEnd::Abandoned:
            return TClockResult::Failure(clockcause::Abandoned(),
                                         QStringLiteral("SetTime: reply no longer awaited"));
        }
    }
    if (pending.isError()) {
        const QDBusError error = pending.error();
        const bool noAuthorisation =
            error.type() == QDBusError::AccessDenied && !HasAuthorisationService(bus);
        return TClockResult::Failure(
            noAuthorisation ? clockcause::NoAuthorisationService() : CauseOf(error.name()),
            QStringLiteral("SetTime: %1 %2").arg(error.name(), error.message()));
    }
    return TClockResult::Success();
}

TClockResult SendOn(const QDBusConnection &bus, TClockInstant utc, TClockInstant readAt,
                    std::chrono::milliseconds replyTimeout, TWaitCanceller &canceller)
{
    if (!bus.isConnected())
        return TClockResult::Failure(clockcause::NoBus(), QStringLiteral("bus not connected: ") +
                                                              bus.lastError().message());
    return SendSetTime(bus, utc, readAt, replyTimeout, canceller);
}

// A connection of its own per request: nothing is left open between requests, and a bus
// restarted meanwhile is found again.
TClockResult SendOnOwnConnection(const QString &configuredAddress, TClockInstant utc,
                                 TClockInstant readAt, std::chrono::milliseconds replyTimeout,
                                 TWaitCanceller &canceller)
{
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("quorvel-clock-%1").arg(++serial);
    const QString address = configuredAddress.isEmpty() ? SystemBusAddress() : configuredAddress;
    if (TClockResult reach = ReachBus(address, name, TTimedateClock::kConnectTimeout, canceller);
        !reach.Ok)
        return reach;
    const TClockResult result =
        SendSetTime(QDBusConnection(name), utc, readAt, replyTimeout, canceller);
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
    FCanceller->Abandon();
}

TClockResult TTimedateClock::Apply(TClockInstant utc, TClockInstant readAt)
{
    const std::chrono::milliseconds replyTimeout = FReplyTimeout;
    // Held here: the request may outlive the clock.
    const std::shared_ptr<TWaitCanceller> canceller = FCanceller;
    canceller->Begin();
    const TClockResult result =
        FBus ? SendOn(*FBus, utc, readAt, replyTimeout, *canceller)
             : SendOnOwnConnection(FAddress, utc, readAt, replyTimeout, *canceller);
    canceller->End();
    return result;
}
