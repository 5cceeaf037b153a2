#pragma once
// A time every clock backend may be asked to set: 16:19:44 UTC three days after the build
// day, since the clock is never set before the day the program was built.

#include "ServerTime.h"
#include "SystemClock.h"

#include <QtGlobal>
#include <chrono>

inline TClockInstant SettableInstant()
{
    using namespace std::chrono;
    return ClockFloor() + days{3} + hours{16} + minutes{19} + seconds{44};
}

// The record the window fills for an instant, whole seconds.
inline TSystemTime RecordOf(TClockInstant instant)
{
    using namespace std::chrono;
    const sys_days date = floor<days>(instant);
    const year_month_day ymd{date};
    const hh_mm_ss<seconds> time{floor<seconds>(instant - date)};
    return {.wYear = static_cast<std::uint16_t>(int(ymd.year())),
            .wMonth = static_cast<std::uint16_t>(unsigned(ymd.month())),
            .wDayOfWeek = 0,
            .wDay = static_cast<std::uint16_t>(unsigned(ymd.day())),
            .wHour = static_cast<std::uint16_t>(time.hours().count()),
            .wMinute = static_cast<std::uint16_t>(time.minutes().count()),
            .wSecond = static_cast<std::uint16_t>(time.seconds().count()),
            .wMilliseconds = 0};
}

// The settable instant as a time server sends it.
inline quint32 SettableAnswer()
{
    using namespace std::chrono;
    const auto unixSeconds = floor<seconds>(SettableInstant()).time_since_epoch().count();
    return static_cast<quint32>(unixSeconds + quorvel::kSecondsFrom1900To1970);
}
