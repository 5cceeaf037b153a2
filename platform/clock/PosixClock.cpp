#include "PosixClock.h"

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
        return TClockResult::Failure(
            QStringLiteral("時計を変更する権限がありません（CAP_SYS_TIME がありません）。"));
    return TClockResult::Failure(QStringLiteral("システムが時計の設定を拒否しました: %1。")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
}
