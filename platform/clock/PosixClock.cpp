#include "PosixClock.h"

#include "ClockCauses.h"

#include <cerrno>
#include <cstring>
#include <time.h>

TClockResult TPosixClock::Apply(TClockInstant utc)
{
    using namespace std::chrono;

    const sys_seconds whole = floor<seconds>(utc);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(whole.time_since_epoch().count());
    ts.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(utc - whole).count());
    if (clock_settime(CLOCK_REALTIME, &ts) == 0)
        return TClockResult::Success();
    if (errno == EPERM)
        return TClockResult::Failure(clockcause::NoPrivilege());
    return TClockResult::Failure(
        clockcause::SystemRefused(QString::fromLocal8Bit(std::strerror(errno))));
}
