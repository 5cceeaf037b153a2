#include "TimedateClock.h"

#include "BoundedWait.h"
#include "BusReach.h"
#include "ClockCauses.h"
#include "EventBus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <memory>
#include <systemd/sd-bus.h>

namespace {

constexpr char kService[] = "org.freedesktop.timedate1";
constexpr char kPath[] = "/org/freedesktop/timedate1";
constexpr char kInterface[] = "org.freedesktop.timedate1";
constexpr char kSetTime[] = "SetTime";
constexpr char kNoReply[] = "org.freedesktop.DBus.Error.NoReply";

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

// SetTime's arguments, the same on either kind of connection.
struct TSetTimeArguments
{
    qlonglong Usec; // since the Unix epoch, UTC
    bool Relative;
    bool Interactive; // polkit may ask the user for a password
};

TSetTimeArguments SetTimeArgumentsOf(TClockInstant utc)
{
    return {.Usec = utc.time_since_epoch().count(), .Relative = false, .Interactive = true};
}

TClockResult RefusalOf(const QString &errorName, const QString &message)
{
    return TClockResult::Failure(CauseOf(errorName),
                                 QStringLiteral("SetTime: %1 %2").arg(errorName, message));
}

// A wait for the reply that did not end with the reply.
TClockResult Unanswered(TBoundedWait::TEnd end)
{
    if (end == TBoundedWait::TEnd::TimedOut)
        return TClockResult::Failure(clockcause::PasswordTimedOut(),
                                     QStringLiteral("SetTime: no reply"));
    return TClockResult::Failure(clockcause::Abandoned(),
                                 QStringLiteral("SetTime: reply no longer awaited"));
}

// Qt's own time-out, and sd-bus's, answer at replyTimeout; the wait's bound is a backstop.
QDeadlineTimer ReplyDeadline(std::chrono::milliseconds replyTimeout)
{
    return QDeadlineTimer(replyTimeout + std::chrono::seconds(1));
}

// Nothing of the clock object is touched here: its owner may be gone once a wait returns.
TClockResult SendSetTime(const QDBusConnection &bus, TClockInstant utc,
                         std::chrono::milliseconds replyTimeout, TBoundedWait &wait)
{
    const TSetTimeArguments arguments = SetTimeArgumentsOf(utc);
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QLatin1String(kSetTime));
    call << arguments.Usec << arguments.Relative << arguments.Interactive;
    call.setInteractiveAuthorizationAllowed(arguments.Interactive);

    QDBusPendingCall pending = bus.asyncCall(call, static_cast<int>(replyTimeout.count()));
    QDBusPendingCallWatcher watcher(pending);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &TBoundedWait::Finish);
    if (const TBoundedWait::TEnd end =
            wait.EnterUntil([&] { return pending.isFinished(); }, ReplyDeadline(replyTimeout));
        end != TBoundedWait::TEnd::Finished)
        return Unanswered(end);
    if (pending.isError())
        return RefusalOf(pending.error().name(), pending.error().message());
    return TClockResult::Success();
}

TClockResult SendSetTime(TEventBus &bus, TClockInstant utc, std::chrono::milliseconds replyTimeout,
                         TBoundedWait &wait)
{
    const TSetTimeArguments arguments = SetTimeArgumentsOf(utc);
    sd_bus_message *call = nullptr;
    int error =
        sd_bus_message_new_method_call(bus.Handle(), &call, kService, kPath, kInterface, kSetTime);
    if (error >= 0)
        error = sd_bus_message_append(call, "xbb", static_cast<int64_t>(arguments.Usec),
                                      int{arguments.Relative}, int{arguments.Interactive});
    if (error >= 0)
        error = sd_bus_message_set_allow_interactive_authorization(call, arguments.Interactive);
    const bool sent = error >= 0 && bus.Send(call, replyTimeout);
    sd_bus_message_unref(call);
    if (!sent)
        return TClockResult::Failure(clockcause::BusLost(),
                                     QStringLiteral("SetTime not sent: ") + bus.Failure());

    const auto answered = [&] { return bus.Reply().Arrived || !bus.Failure().isEmpty(); };
    if (const TBoundedWait::TEnd end = wait.EnterUntil(answered, ReplyDeadline(replyTimeout));
        end != TBoundedWait::TEnd::Finished)
        return Unanswered(end);
    const TEventBus::TReply &reply = bus.Reply();
    // sd-bus answers a call cut off by the connection's end with NoReply: the bus went, not
    // the password prompt.
    if (!reply.Arrived || (!bus.Failure().isEmpty() && reply.ErrorName == QLatin1String(kNoReply)))
        return TClockResult::Failure(clockcause::BusLost(),
                                     QStringLiteral("SetTime: ") + bus.Failure());
    if (!reply.ErrorName.isEmpty())
        return RefusalOf(reply.ErrorName, reply.ErrorMessage);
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

// A connection of its own per request, never blocking the thread: nothing is left open
// between requests, a bus restarted meanwhile is found again, and a daemon that stalls at
// any step costs at most the bound.
TClockResult SendOnOwnConnection(const QString &configuredAddress, TClockInstant utc,
                                 std::chrono::milliseconds replyTimeout, TBoundedWait &wait)
{
    const QString address = configuredAddress.isEmpty() ? SystemBusAddress() : configuredAddress;
    const QDeadlineTimer reachBy(TTimedateClock::kConnectTimeout);
    const TBusReach reach = ReachBus(address, reachBy, wait);
    if (!reach.Result.Ok)
        return reach.Result;

    TEventBus bus(wait);
    if (!bus.Open(reach.Entry))
        return TClockResult::Failure(clockcause::NoBus(), bus.Failure());
    switch (wait.EnterUntil([&] { return bus.IsReady() || !bus.Failure().isEmpty(); }, reachBy)) {
    case TBoundedWait::TEnd::Finished:
        break;
    case TBoundedWait::TEnd::TimedOut:
        return TClockResult::Failure(clockcause::BusSilent(TTimedateClock::kConnectTimeout),
                                     reach.Entry + QStringLiteral(": no welcome after OK"));
    case TBoundedWait::TEnd::Abandoned:
    case TBoundedWait::TEnd::Quitting:
    case TBoundedWait::TEnd::Refused:
        return TClockResult::Failure(clockcause::Abandoned(),
                                     reach.Entry + QStringLiteral(": abandoned while connecting"));
    }
    if (!bus.IsReady())
        return TClockResult::Failure(clockcause::NoBus(),
                                     reach.Entry + QStringLiteral(": ") + bus.Failure());
    return SendSetTime(bus, utc, replyTimeout, wait);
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
