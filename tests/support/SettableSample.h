#pragma once
// A time every clock backend may be asked to set: 16:19:44 UTC three days after the build
// day, since the clock is never set before the day the program was built.

#include "ServerTime.h"
#include "SettableTime.h"
#include "SystemClock.h"

#include <QtGlobal>
#include <chrono>

inline TClockInstant SettableInstant()
{
    using namespace std::chrono;
    return quorvel::ClockFloor(quorvel::BuildDay()) + days{3} + hours{16} + minutes{19} +
           seconds{44};
}

// An instant as the settable-time rule hands it to a clock; the instant must pass it.
inline quorvel::TSettableTime SettableTime(TClockInstant instant = SettableInstant())
{
    return quorvel::TSettableDecision::ForInstant(instant, quorvel::BuildDay()).Time.value();
}

// An instant as a time server sends it, to the whole second; the era is implied.
inline quint32 AnswerOf(TClockInstant instant)
{
    using namespace std::chrono;
    const auto unixSeconds = floor<seconds>(instant).time_since_epoch().count();
    return static_cast<quint32>(unixSeconds + quorvel::kSecondsFrom1900To1970);
}

// The settable instant as a time server sends it.
inline quint32 SettableAnswer()
{
    return AnswerOf(SettableInstant());
}
