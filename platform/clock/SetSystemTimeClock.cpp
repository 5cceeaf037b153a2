#include "SetSystemTimeClock.h"

#include <windows.h>

TClockResult TSetSystemTimeClock::Apply(const quorvel::TSettableTime &time,
                                        TClockInstant /*readAt*/)
{
    const quorvel::TSystemTime record = quorvel::SystemTimeOf(time.Utc());
    SYSTEMTIME st{};
    st.wYear = record.wYear;
    st.wMonth = record.wMonth;
    st.wDayOfWeek = record.wDayOfWeek;
    st.wDay = record.wDay;
    st.wHour = record.wHour;
    st.wMinute = record.wMinute;
    st.wSecond = record.wSecond;
    st.wMilliseconds = record.wMilliseconds;
    if (::SetSystemTime(&st) != FALSE)
        return TClockResult::Success();
    const DWORD error = GetLastError();
    const QString detail = QStringLiteral("SetSystemTime: error %1").arg(error);
    if (error == ERROR_PRIVILEGE_NOT_HELD)
        return TClockResult::Failure(TClockKind::NoPrivilege, detail);
    return TClockResult::Failure(TClockKind::SystemRefused, detail);
}
