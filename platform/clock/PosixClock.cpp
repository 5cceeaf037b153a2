#include "PosixClock.h"

#include <cerrno>
#include <cstring>
#include <time.h>

TClockResult TPosixClock::Apply(TClockInstant utc, TClockInstant /*readAt*/)
{
    using namespace std::chrono;

    const sys_seconds whole = floor<seconds>(utc);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(whole.time_since_epoch().count());
    ts.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(utc - whole).count());
    if (clock_settime(CLOCK_REALTIME, &ts) == 0)
        return TClockResult::Success();
    const int error = errno;
    const QString detail =
        QStringLiteral("clock_settime: ") + QString::fromLocal8Bit(std::strerror(error));
    if (error == EPERM)
        return TClockResult::Failure(TClockKind::NoCapSysTime, detail);
    return TClockResult::Failure(TClockKind::SystemRefused, detail);
}
