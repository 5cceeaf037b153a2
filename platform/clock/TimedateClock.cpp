#include "TimedateClock.h"

#include "BoundedWait.h"
#include "BusReach.h"
#include "ClockCauses.h"
#include "EventBus.h"

#include <memory>
#include <optional>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace {

constexpr char kService[] = "org.freedesktop.timedate1";
constexpr char kPath[] = "/org/freedesktop/timedate1";
constexpr char kInterface[] = "org.freedesktop.timedate1";
constexpr char kSetTime[] = "SetTime";
constexpr char kAutomaticSync[] = "org.freedesktop.timedate1.AutomaticTimeSyncEnabled";
// Not among sd-bus's names, though a bus may answer with it.
constexpr char kTimedOut[] = "org.freedesktop.DBus.Error.TimedOut";
constexpr char kBusService[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kNameHasOwner[] = "NameHasOwner";
constexpr char kAuthorisationService[] = "org.freedesktop.PolicyKit1";
// The bus daemon answers a question about a name at once.
constexpr std::chrono::milliseconds kBusQuestionTimeout = std::chrono::seconds(2);

// The refusals systemd-timedated and the bus daemon answer SetTime with.
TClockKind KindOf(const sd_bus_error *error)
{
    if (sd_bus_error_has_name(error, kAutomaticSync))
        return TClockKind::AutomaticSync;
    if (sd_bus_error_has_names(error, SD_BUS_ERROR_ACCESS_DENIED, SD_BUS_ERROR_AUTH_FAILED))
        return TClockKind::PasswordDeclined;
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_INTERACTIVE_AUTHORIZATION_REQUIRED))
        return TClockKind::NoPasswordAgent;
    if (sd_bus_error_has_names(error, SD_BUS_ERROR_NO_REPLY, SD_BUS_ERROR_TIMEOUT, kTimedOut))
        return TClockKind::ServiceSilent;
    if (sd_bus_error_has_names(error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER))
        return TClockKind::NoTimeService;
    if (sd_bus_error_has_names(error, SD_BUS_ERROR_DISCONNECTED, SD_BUS_ERROR_NO_SERVER,
                               SD_BUS_ERROR_NO_NETWORK))
        return TClockKind::BusLost;
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_INVALID_ARGS))
        return TClockKind::TimeRejected;
    return TClockKind::ServiceRefused;
}

// SetTime's arguments.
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
bool MayLackAuthorisationService(const sd_bus_error *error)
{
    return sd_bus_error_has_name(error, SD_BUS_ERROR_ACCESS_DENIED) && ::geteuid() != 0;
}

// No answer: the user is told how long the service was given.
TClockResult Silent(const QString &detail, std::chrono::milliseconds replyTimeout)
{
    return TClockResult::Failure(TClockKind::ServiceSilent, detail,
                                 {clockcause::Seconds(replyTimeout)});
}

// hasAuthorisationService: what the bus said of polkit's name; nothing when it did not say.
TClockResult RefusalOf(const sd_bus_error *error, std::chrono::milliseconds replyTimeout,
                       std::optional<bool> hasAuthorisationService = std::nullopt)
{
    const TClockKind kind =
        hasAuthorisationService == false ? TClockKind::NoAuthorisationService : KindOf(error);
    const QString detail =
        QStringLiteral("SetTime: %1 %2")
            .arg(QString::fromUtf8(error->name), QString::fromUtf8(error->message));
    if (kind == TClockKind::ServiceSilent)
        return Silent(detail, replyTimeout);
    return TClockResult::Failure(kind, detail);
}

// A wait for the reply that did not end with the reply.
TClockResult Unanswered(TBoundedWait::TEnd end, std::chrono::milliseconds replyTimeout)
{
    if (end == TBoundedWait::TEnd::TimedOut)
        return Silent(QStringLiteral("SetTime: no reply"), replyTimeout);
    return TClockResult::Failure(TClockKind::Abandoned,
                                 QStringLiteral("SetTime: reply no longer awaited"));
}

// sd-bus's own time-out answers at replyTimeout; the wait's bound is a backstop.
QDeadlineTimer ReplyDeadline(std::chrono::milliseconds replyTimeout)
{
    return QDeadlineTimer(replyTimeout + std::chrono::seconds(1));
}

// Unknown (no answer in time, an error) is nothing: the password's cause is then shown.
std::optional<bool> HasAuthorisationService(TEventBus &bus, TBoundedWait &wait)
{
    const TBusMessage question =
        bus.NewMethodCall(kBusService, kBusPath, kBusService, kNameHasOwner);
    if (!question || sd_bus_message_append(question.get(), "s", kAuthorisationService) < 0 ||
        !bus.Send(question.get(), kBusQuestionTimeout))
        return std::nullopt;
    const auto answered = [&] { return bus.Reply() || !bus.Failure().isEmpty(); };
    if (wait.EnterUntil(answered, QDeadlineTimer(kBusQuestionTimeout)) !=
        TBoundedWait::TEnd::Finished)
        return std::nullopt;
    sd_bus_message *const reply = bus.Reply();
    int owned = 0;
    if (!reply || sd_bus_message_get_error(reply) ||
        sd_bus_message_has_signature(reply, "b") <= 0 ||
        sd_bus_message_read(reply, "b", &owned) < 0)
        return std::nullopt;
    return owned != 0;
}

TClockResult SendSetTime(TEventBus &bus, TClockInstant utc, TClockInstant readAt,
                         std::chrono::milliseconds replyTimeout, TBoundedWait &wait)
{
    const TSetTimeArguments arguments = SetTimeArgumentsOf(utc, readAt);
    const TBusMessage call = bus.NewMethodCall(kService, kPath, kInterface, kSetTime);
    const bool built =
        call &&
        sd_bus_message_append(call.get(), "xbb", static_cast<int64_t>(arguments.Usec),
                              int{arguments.Relative}, int{arguments.Interactive}) >= 0 &&
        sd_bus_message_set_allow_interactive_authorization(call.get(), arguments.Interactive) >= 0;
    if (!built || !bus.Send(call.get(), replyTimeout))
        return TClockResult::Failure(TClockKind::BusLost,
                                     QStringLiteral("SetTime not sent: ") + bus.Failure());

    const auto answered = [&] { return bus.Reply() || !bus.Failure().isEmpty(); };
    if (const TBoundedWait::TEnd end = wait.EnterUntil(answered, ReplyDeadline(replyTimeout));
        end != TBoundedWait::TEnd::Finished)
        return Unanswered(end, replyTimeout);
    // Taken: the next call's reply takes its place.
    const TBusMessage reply = bus.TakeReply();
    const sd_bus_error *const error = reply ? sd_bus_message_get_error(reply.get()) : nullptr;
    // sd-bus answers a call cut off by the connection's end with NoReply: the bus went, not
    // the password prompt.
    if (!reply ||
        (error && !bus.Failure().isEmpty() && sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY)))
        return TClockResult::Failure(TClockKind::BusLost,
                                     QStringLiteral("SetTime: ") + bus.Failure());
    if (error)
        return RefusalOf(error, replyTimeout,
                         MayLackAuthorisationService(error) ? HasAuthorisationService(bus, wait)
                                                            : std::nullopt);
    return TClockResult::Success();
}

// A connection of its own per request, never blocking the thread: nothing is left open
// between requests, a bus restarted meanwhile is found again, and a daemon that stalls at
// any step costs at most the bound. Nothing of the clock object is touched from here on: its
// owner may be gone once a wait returns.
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
    return SendOnOwnConnection(FAddress, utc, readAt, replyTimeout, *wait);
}
