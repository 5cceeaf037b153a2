/*
 * Routes every request to set the clock. SetClockFrom either hands a settable time to the clock or
 * turns the rule's refusal into a logged result. ISystemClock::SetSystemTime picks the serving
 * backend, reads the clock when no reading was given, and logs any failure. RuleRefusal fills in,
 * from the build day, the fields each refusal's sentence needs, and Failure turns a kind and its
 * fields into the user's sentence.
 */
#include "SystemClock.h"

#include "ClockCauses.h"
#include "ClockLog.h"

namespace {

// Settable reaches Ok only through the break; callers pass it only for refusals.
TClockKind ClockKindOf(quorvel::TSettableKind kind) noexcept
{
    switch (kind) {
    case quorvel::TSettableKind::Settable:
        break;
    case quorvel::TSettableKind::UnknownTime:
        return TClockKind::UnknownServerTime;
    case quorvel::TSettableKind::BeforeBuildDay:
        return TClockKind::BeforeBuildDay;
    case quorvel::TSettableKind::TooFarAhead:
        return TClockKind::TooFarAhead;
    }
    return TClockKind::Ok;
}

void LogFailure(const QString &who, const TClockResult &result)
{
    // The "--" separator appears only when there is a detail to follow.
    if (result.Detail.isEmpty())
        qCInfo(lcClock).noquote() << who << "did not set the clock:" << KindName(result.Kind)
                                  << result.Cause;
    else
        qCInfo(lcClock).noquote() << who << "did not set the clock:" << KindName(result.Kind)
                                  << result.Cause << "--" << result.Detail;
}

} // namespace

TClockResult TClockResult::Failure(TClockKind kind, const QString &detail,
                                   const QStringList &fields)
{
    return {false, kind, clockcause::CauseText(kind, fields), detail};
}

TClockResult SetClockFrom(ISystemClock &clock, const quorvel::TSettableDecision &decision,
                          std::optional<TClockInstant> readAt)
{
    // A refused decision never reaches a backend, so its refusal is logged here instead.
    if (decision.Time)
        return clock.SetSystemTime(*decision.Time, readAt);
    const TClockResult result = RuleRefusal(decision.Kind);
    LogFailure(QStringLiteral("the settable-time rule"), result);
    return result;
}

TClockResult RuleRefusal(quorvel::TSettableKind kind, const QString &detail)
{
    using std::chrono::floor, std::chrono::days, std::chrono::year_month_day;
    const std::chrono::sys_days built = quorvel::BuildDay();
    QStringList fields;
    // BeforeBuildDay names the floor day; TooFarAhead names the plausible years and the ceiling
    // day; any other kind, such as an unknown time, has no fields.
    if (kind == quorvel::TSettableKind::BeforeBuildDay)
        fields = {clockcause::Day(year_month_day{floor<days>(quorvel::ClockFloor(built))})};
    else if (kind == quorvel::TSettableKind::TooFarAhead)
        fields = {clockcause::Years(quorvel::kPlausibleYears),
                  clockcause::Day(year_month_day{floor<days>(quorvel::ClockCeiling(built))})};
    return TClockResult::Failure(ClockKindOf(kind), detail, fields);
}

TClockResult ISystemClock::SetSystemTime(const quorvel::TSettableTime &time,
                                         std::optional<TClockInstant> readAt)
{
    // Taken first: a backend may wait in an event loop, and nothing of *this is touched after.
    ISystemClock &serving = Serving();
    const QString backend = serving.BackendName();
    // With no reading given, the clock is read now, so the offset is simply the time's distance
    // from this moment.
    const TClockResult result = serving.Apply(time, readAt.value_or(ReadComputerClock()));
    // Successes are not logged.
    if (!result.Ok)
        LogFailure(backend, result);
    return result;
}
