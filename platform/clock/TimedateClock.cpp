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
#include <unistd.h>

namespace {

constexpr char kService[] = "org.freedesktop.timedate1";
constexpr char kPath[] = "/org/freedesktop/timedate1";
constexpr char kInterface[] = "org.freedesktop.timedate1";
constexpr char kSetTime[] = "SetTime";
constexpr char kNoReply[] = "org.freedesktop.DBus.Error.NoReply";
constexpr char kAccessDenied[] = "org.freedesktop.DBus.Error.AccessDenied";
constexpr char kBusService[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kNameHasOwner[] = "NameHasOwner";
constexpr char kAuthorisationService[] = "org.freedesktop.PolicyKit1";
// The bus daemon answers a question about a name at once.
constexpr std::chrono::milliseconds kBusQuestionTimeout = std::chrono::seconds(2);

// The refusals systemd-timedated and the bus daemon answer SetTime with.
TClockKind KindOf(const QString &errorName)
{
    static const QString kDBus = QStringLiteral("org.freedesktop.DBus.Error.");
    if (errorName == QLatin1String("org.freedesktop.timedate1.AutomaticTimeSyncEnabled"))
        return TClockKind::AutomaticSync;
    if (!errorName.startsWith(kDBus))
        return TClockKind::ServiceRefused;

    const QString name = errorName.mid(kDBus.size());
    if (name == QLatin1String("AccessDenied") || name == QLatin1String("AuthFailed"))
        return TClockKind::PasswordDeclined;
    if (name == QLatin1String("InteractiveAuthorizationRequired"))
        return TClockKind::NoPasswordAgent;
    if (name == QLatin1String("NoReply") || name == QLatin1String("Timeout") ||
        name == QLatin1String("TimedOut"))
        return TClockKind::PasswordTimedOut;
    if (name == QLatin1String("ServiceUnknown") || name == QLatin1String("NameHasNoOwner"))
        return TClockKind::NoTimeService;
    if (name == QLatin1String("Disconnected") || name == QLatin1String("NoServer") ||
        name == QLatin1String("NoNetwork"))
        return TClockKind::BusLost;
    if (name == QLatin1String("InvalidArgs"))
        return TClockKind::TimeRejected;
    return TClockKind::ServiceRefused;
}

// SetTime's arguments, the same on either kind of connection.
struct TSetTimeArguments
{
    qlonglong Usec; // the clock's move in microseconds, as Relative says it is one
    bool Relative;
    bool Interactive; // polkit may ask the user for a password
};

// An offset, which timedated adds to the clock once the password is accepted; an absolute
// time would be applied as it stood before the prompt, leaving the clock behind by the
// time the user took to type.
TSetTimeArguments SetTimeArgumentsOf(TClockInstant utc, TClockInstant readAt)
{
    return {.Usec = (utc - readAt).count(), .Relative = true, .Interactive = true};
}

// timedated refuses with the same AccessDenied whether the password failed or there is no
// polkit to ask; only the bus can tell them apart. Root is let through without polkit, so
// its refusal is always timedated's own.
bool MayLackAuthorisationService(const QString &errorName)
{
    return errorName == QLatin1String(kAccessDenied) && ::geteuid() != 0;
}

// hasAuthorisationService: what the bus said of polkit's name; nothing when it did not say.
TClockResult RefusalOf(const QString &errorName, const QString &message,
                       std::optional<bool> hasAuthorisationService = std::nullopt)
{
    const TClockKind kind =
        hasAuthorisationService == false ? TClockKind::NoAuthorisationService : KindOf(errorName);
    return TClockResult::Failure(kind, QStringLiteral("SetTime: %1 %2").arg(errorName, message));
}

// A wait for the reply that did not end with the reply.
TClockResult Unanswered(TBoundedWait::TEnd end)
{
    if (end == TBoundedWait::TEnd::TimedOut)
        return TClockResult::Failure(TClockKind::PasswordTimedOut,
                                     QStringLiteral("SetTime: no reply"));
    return TClockResult::Failure(TClockKind::Abandoned,
                                 QStringLiteral("SetTime: reply no longer awaited"));
}

// Qt's own time-out, and sd-bus's, answer at replyTimeout; the wait's bound is a backstop.
QDeadlineTimer ReplyDeadline(std::chrono::milliseconds replyTimeout)
{
    return QDeadlineTimer(replyTimeout + std::chrono::seconds(1));
}

// Unknown (no answer in time, an error) is nothing: the password's cause is then shown.
std::optional<bool> HasAuthorisationService(const QDBusConnection &bus, TBoundedWait &wait)
{
    QDBusMessage question =
        QDBusMessage::createMethodCall(QLatin1String(kBusService), QLatin1String(kBusPath),
                                       QLatin1String(kBusService), QLatin1String(kNameHasOwner));
    question << QLatin1String(kAuthorisationService);
    QDBusPendingCall pending =
        bus.asyncCall(question, static_cast<int>(kBusQuestionTimeout.count()));
    QDBusPendingCallWatcher watcher(pending);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &TBoundedWait::Finish);
    if (wait.EnterUntil([&] { return pending.isFinished(); },
                        QDeadlineTimer(kBusQuestionTimeout)) != TBoundedWait::TEnd::Finished ||
        pending.isError())
        return std::nullopt;
    const QVariant owned = pending.reply().arguments().value(0);
    return owned.metaType() == QMetaType::fromType<bool>() ? std::optional(owned.toBool())
                                                           : std::nullopt;
}

// Nothing of the clock object is touched here: its owner may be gone once a wait returns.
TClockResult SendSetTime(const QDBusConnection &bus, TClockInstant utc, TClockInstant readAt,
                         std::chrono::milliseconds replyTimeout, TBoundedWait &wait)
{
    const TSetTimeArguments arguments = SetTimeArgumentsOf(utc, readAt);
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
    if (pending.isError()) {
        const QDBusError error = pending.error();
        return RefusalOf(error.name(), error.message(),
                         MayLackAuthorisationService(error.name())
                             ? HasAuthorisationService(bus, wait)
                             : std::nullopt);
    }
    return TClockResult::Success();
}

std::optional<bool> HasAuthorisationService(TEventBus &bus, TBoundedWait &wait)
{
    sd_bus_message *question = nullptr;
    int error = sd_bus_message_new_method_call(bus.Handle(), &question, kBusService, kBusPath,
                                               kBusService, kNameHasOwner);
    if (error >= 0)
        error = sd_bus_message_append(question, "s", kAuthorisationService);
    const bool sent = error >= 0 && bus.Send(question, kBusQuestionTimeout);
    sd_bus_message_unref(question);
    if (!sent)
        return std::nullopt;
    const auto answered = [&] { return bus.Reply().Arrived || !bus.Failure().isEmpty(); };
    if (wait.EnterUntil(answered, QDeadlineTimer(kBusQuestionTimeout)) !=
        TBoundedWait::TEnd::Finished)
        return std::nullopt;
    return bus.Reply().Flag;
}

TClockResult SendSetTime(TEventBus &bus, TClockInstant utc, TClockInstant readAt,
                         std::chrono::milliseconds replyTimeout, TBoundedWait &wait)
{
    const TSetTimeArguments arguments = SetTimeArgumentsOf(utc, readAt);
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
        return TClockResult::Failure(TClockKind::BusLost,
                                     QStringLiteral("SetTime not sent: ") + bus.Failure());

    const auto answered = [&] { return bus.Reply().Arrived || !bus.Failure().isEmpty(); };
    if (const TBoundedWait::TEnd end = wait.EnterUntil(answered, ReplyDeadline(replyTimeout));
        end != TBoundedWait::TEnd::Finished)
        return Unanswered(end);
    const TEventBus::TReply &reply = bus.Reply();
    // sd-bus answers a call cut off by the connection's end with NoReply: the bus went, not
    // the password prompt.
    if (!reply.Arrived || (!bus.Failure().isEmpty() && reply.ErrorName == QLatin1String(kNoReply)))
        return TClockResult::Failure(TClockKind::BusLost,
                                     QStringLiteral("SetTime: ") + bus.Failure());
    if (!reply.ErrorName.isEmpty()) {
        // Kept: the next call's reply takes its place.
        const TEventBus::TReply refusal = reply;
        return RefusalOf(refusal.ErrorName, refusal.ErrorMessage,
                         MayLackAuthorisationService(refusal.ErrorName)
                             ? HasAuthorisationService(bus, wait)
                             : std::nullopt);
    }
    return TClockResult::Success();
}

TClockResult SendOn(const QDBusConnection &bus, TClockInstant utc, TClockInstant readAt,
                    std::chrono::milliseconds replyTimeout, TBoundedWait &wait)
{
    if (!bus.isConnected())
        return TClockResult::Failure(TClockKind::NoBus, QStringLiteral("bus not connected: ") +
                                                            bus.lastError().message());
    return SendSetTime(bus, utc, readAt, replyTimeout, wait);
}

// A connection of its own per request, never blocking the thread: nothing is left open
// between requests, a bus restarted meanwhile is found again, and a daemon that stalls at
// any step costs at most the bound.
TClockResult SendOnOwnConnection(const QString &configuredAddress, TClockInstant utc,
                                 TClockInstant readAt, std::chrono::milliseconds replyTimeout,
                                 TBoundedWait &wait)
{
    const QString address = configuredAddress.isEmpty() ? SystemBusAddress() : configuredAddress;
    const QDeadlineTimer reachBy(TTimedateClock::kConnectTimeout);
    const TBusReach reach = ReachBus(address, reachBy, wait);
    if (!reach.Result.Ok)
        return reach.Result;

    TEventBus bus(wait);
    if (!bus.Open(reach.Entry))
        return TClockResult::Failure(TClockKind::NoBus, bus.Failure());
    switch (wait.EnterUntil([&] { return bus.IsReady() || !bus.Failure().isEmpty(); }, reachBy)) {
    case TBoundedWait::TEnd::Finished:
        break;
    case TBoundedWait::TEnd::TimedOut:
        return TClockResult::Failure(TClockKind::BusSilent,
                                     reach.Entry + QStringLiteral(": no welcome after OK"),
                                     {clockcause::Seconds(TTimedateClock::kConnectTimeout)});
    case TBoundedWait::TEnd::Abandoned:
    case TBoundedWait::TEnd::Quitting:
    case TBoundedWait::TEnd::Refused:
        return TClockResult::Failure(TClockKind::Abandoned,
                                     reach.Entry + QStringLiteral(": abandoned while connecting"));
    }
    if (!bus.IsReady())
        return TClockResult::Failure(TClockKind::NoBus,
                                     reach.Entry + QStringLiteral(": ") + bus.Failure());
    return SendSetTime(bus, utc, readAt, replyTimeout, wait);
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

TClockResult TTimedateClock::Apply(const quorvel::TSettableTime &time, TClockInstant readAt)
{
    const TClockInstant utc = time.Utc();
    const std::chrono::milliseconds replyTimeout = FReplyTimeout;
    // Held here: the request may outlive the clock.
    const auto wait = std::make_shared<TBoundedWait>();
    FRunning = wait;
    return FBus ? SendOn(*FBus, utc, readAt, replyTimeout, *wait)
                : SendOnOwnConnection(FAddress, utc, readAt, replyTimeout, *wait);
}
