#include "WindowsClock.h"

#include <windows.h>

TClockResult TWindowsClock::Apply(TClockInstant utc, TClockInstant /*readAt*/)
{
    using namespace std::chrono;

    const sys_days date = floor<days>(utc);
    const year_month_day ymd{date};
    const hh_mm_ss<milliseconds> time{floor<milliseconds>(utc - date)};
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(int(ymd.year()));
    st.wMonth = static_cast<WORD>(unsigned(ymd.month()));
    st.wDay = static_cast<WORD>(unsigned(ymd.day()));
    st.wHour = static_cast<WORD>(time.hours().count());
    st.wMinute = static_cast<WORD>(time.minutes().count());
    st.wSecond = static_cast<WORD>(time.seconds().count());
    st.wMilliseconds = static_cast<WORD>(time.subseconds().count());
    if (::SetSystemTime(&st) != FALSE)
        return TClockResult::Success();
    const DWORD error = GetLastError();
    const QString detail = QStringLiteral("SetSystemTime: error %1").arg(error);
    if (error == ERROR_PRIVILEGE_NOT_HELD)
        return TClockResult::Failure(TClockKind::NoPrivilege, detail);
    return TClockResult::Failure(TClockKind::SystemRefused, detail);
}
