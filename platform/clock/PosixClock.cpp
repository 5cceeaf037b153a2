/*
 * Sets CLOCK_REALTIME with clock_settime, and reads this thread's effective capabilities to tell
 * in advance whether that will be allowed.
 */
#include "PosixClock.h"

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

TClockResult TPosixClock::Apply(const quorvel::TSettableTime &time, TClockInstant /*readAt*/)
{
    using namespace std::chrono;

    const TClockInstant utc = time.Utc();
    // floor keeps tv_nsec in [0, 1e9) even before the epoch: -0.25 s becomes tv_sec -1 and tv_nsec
    // 750000000.
    const sys_seconds whole = floor<seconds>(utc);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(whole.time_since_epoch().count());
    ts.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(utc - whole).count());
    if (clock_settime(CLOCK_REALTIME, &ts) == 0)
        return TClockResult::Success();
    // errno is read at once, before building the text can change it.
    const int error = errno;
    const QString detail =
        QStringLiteral("clock_settime: ") + QString::fromLocal8Bit(std::strerror(error));
    // EPERM means the capability is missing; any other error is reported as SystemRefused.
    if (error == EPERM)
        return TClockResult::Failure(TClockKind::NoCapSysTime, detail);
    return TClockResult::Failure(TClockKind::SystemRefused, detail);
}

bool HasClockPrivilege() noexcept
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0; // this thread
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    // If capget fails, the privilege counts as absent, so TSelectingClock turns to timedated.
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // CAP_TO_INDEX picks the 32-bit word and CAP_TO_MASK the bit inside it; only the effective set
    // counts.
    return (data[CAP_TO_INDEX(CAP_SYS_TIME)].effective & CAP_TO_MASK(CAP_SYS_TIME)) != 0;
}
