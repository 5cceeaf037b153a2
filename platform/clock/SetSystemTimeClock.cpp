/*
 * Sets the clock with SetSystemTime from the time's UTC fields, and sorts a refusal by its error
 * code.
 */
#include "SetSystemTimeClock.h"

#include <windows.h>

#include <bit>

TClockResult TSetSystemTimeClock::Apply(const quorvel::TSettableTime &time,
                                        TClockInstant /*readAt*/)
{
    // The record is SYSTEMTIME field for field.
    static_assert(sizeof(SYSTEMTIME) == sizeof(quorvel::TSystemTime));
    // The bytes are copied as they stand; the static_assert checks only that the sizes match.
    const auto st = std::bit_cast<SYSTEMTIME>(quorvel::SystemTimeOf(time.Utc()));
    if (::SetSystemTime(&st) != FALSE)
        return TClockResult::Success();
    const DWORD error = GetLastError();
    const QString detail = QStringLiteral("SetSystemTime: error %1").arg(error);
    // A missing privilege becomes NoPrivilege; any other error becomes SystemRefused.
    if (error == ERROR_PRIVILEGE_NOT_HELD)
        return TClockResult::Failure(TClockKind::NoPrivilege, detail);
    return TClockResult::Failure(TClockKind::SystemRefused, detail);
}
