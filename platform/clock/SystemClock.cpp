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

TClockResult ISystemClock::SetSystemTime(const TSystemTime &utc,
                                         std::optional<TClockInstant> readAt)
{
    // Taken first: a backend may wait in an event loop, and nothing of *this is touched after.
    const QString backend = BackendName();
    const TClockResult result = CheckedApply(utc, readAt.value_or(ReadComputerClock()));
    if (!result.Ok) {
        if (result.Detail.isEmpty())
            qCInfo(lcClock).noquote() << backend << "did not set the clock:" << result.Cause;
        else
            qCInfo(lcClock).noquote()
                << backend << "did not set the clock:" << result.Cause << "--" << result.Detail;
    }
    return result;
}

TClockResult ISystemClock::CheckedApply(const TSystemTime &utc, TClockInstant readAt)
{
    const std::optional<TClockInstant> instant = SystemTimeToInstant(utc);
    if (!instant)
        return TClockResult::Failure(clockcause::InvalidRecord(
            utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond));
    if (*instant < ClockFloor())
        return TClockResult::Failure(clockcause::BeforeBuildDay(
            std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(ClockFloor())}));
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
