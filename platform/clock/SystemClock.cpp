#include "SystemClock.h"

#include "ClockCauses.h"
#include "ClockLog.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include "WindowsClock.h"
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include "SelectingClock.h"
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#error "Quorvel sets the clock on Linux and Windows only"
#endif

namespace {

constexpr std::chrono::sys_days CeilingDay(std::chrono::sys_days built) noexcept
{
    using namespace std::chrono;
    const year_month_day date{built};
    // Counted from the first of the month, so a 29 February with no match rolls over.
    return sys_days{(date.year() + kPlausibleYears) / date.month() / 1} + (date.day() - day{1});
}

static_assert(CeilingDay(std::chrono::sys_days{std::chrono::year{2026} / 5 / 10}) ==
              std::chrono::sys_days{std::chrono::year{2041} / 5 / 10});
static_assert(CeilingDay(std::chrono::sys_days{std::chrono::year{2024} / 2 / 29}) ==
              std::chrono::sys_days{std::chrono::year{2039} / 3 / 1});
static_assert(CeilingDay(std::chrono::sys_days{std::chrono::year{2025} / 12 / 31}) ==
              std::chrono::sys_days{std::chrono::year{2040} / 12 / 31});

} // namespace

std::optional<TClockInstant> SystemTimeToInstant(const TSystemTime &utc) noexcept
{
    using namespace std::chrono;

    if (utc.wYear < kMinSystemYear || utc.wYear > kMaxSystemYear)
        return std::nullopt;
    const year_month_day date{year{utc.wYear}, month{utc.wMonth}, day{utc.wDay}};
    if (!date.ok() || utc.wHour > 23 || utc.wMinute > 59 || utc.wSecond > 59 ||
        utc.wMilliseconds > 999)
        return std::nullopt;

    return TClockInstant{sys_days{date}} + hours{utc.wHour} + minutes{utc.wMinute} +
           seconds{utc.wSecond} + milliseconds{utc.wMilliseconds};
}

TClockInstant ClockFloor() noexcept
{
    using namespace std::chrono;
    // QUORVEL_BUILD_EPOCH: Unix seconds of the build, set by the build system.
    return floor<days>(sys_seconds{seconds{QUORVEL_BUILD_EPOCH}});
}

TClockInstant ClockCeiling() noexcept
{
    using namespace std::chrono;
    return CeilingDay(floor<days>(ClockFloor()));
}

TClockResult TClockResult::Failure(TClockKind kind, const QString &detail,
                                   const QStringList &fields)
{
    return {false, kind, clockcause::CauseText(kind, fields), detail};
}

TClockResult ISystemClock::SetSystemTime(const TSystemTime &utc,
                                         std::optional<TClockInstant> readAt)
{
    // Taken first: a backend may wait in an event loop, and nothing of *this is touched after.
    ISystemClock &serving = Serving();
    const QString backend = serving.BackendName();
    const TClockResult result = serving.CheckedApply(utc, readAt.value_or(ReadComputerClock()));
    if (!result.Ok) {
        if (result.Detail.isEmpty())
            qCInfo(lcClock).noquote()
                << backend << "did not set the clock:" << KindName(result.Kind) << result.Cause;
        else
            qCInfo(lcClock).noquote()
                << backend << "did not set the clock:" << KindName(result.Kind) << result.Cause
                << "--" << result.Detail;
    }
    return result;
}

TClockResult ISystemClock::CheckedApply(const TSystemTime &utc, TClockInstant readAt)
{
    const std::optional<TClockInstant> instant = SystemTimeToInstant(utc);
    if (!instant)
        return TClockResult::Failure(TClockKind::InvalidRecord, {},
                                     {QString::number(utc.wYear), QString::number(utc.wMonth),
                                      QString::number(utc.wDay), QString::number(utc.wHour),
                                      QString::number(utc.wMinute), QString::number(utc.wSecond)});
    using std::chrono::floor, std::chrono::days, std::chrono::year_month_day;
    if (*instant < ClockFloor())
        return TClockResult::Failure(TClockKind::BeforeBuildDay, {},
                                     {clockcause::Day(year_month_day{floor<days>(ClockFloor())})});
    if (*instant > ClockCeiling())
        return TClockResult::Failure(
            TClockKind::TooFarAhead, {},
            {clockcause::Years(kPlausibleYears),
             clockcause::Day(year_month_day{floor<days>(ClockCeiling())})});
    return Apply(*instant, readAt);
}

#if defined(Q_OS_WIN)

std::unique_ptr<ISystemClock> CreateSystemClock()
{
    return std::make_unique<TWindowsClock>();
}

#else

std::unique_ptr<ISystemClock> CreateSystemClock()
{
    return std::make_unique<TSelectingClock>();
}

bool HasClockPrivilege() noexcept
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0; // this thread
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_TO_INDEX(CAP_SYS_TIME)].effective & CAP_TO_MASK(CAP_SYS_TIME)) != 0;
}

#endif
