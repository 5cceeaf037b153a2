#include "SelectingClock.h"

QString TSelectingClock::BackendName() const
{
    return HasClockPrivilege() ? FPosix.BackendName() : FTimedate.BackendName();
}

TClockResult TSelectingClock::Apply(TClockInstant utc, TClockInstant readAt)
{
    if (HasClockPrivilege())
        return FPosix.Apply(utc, readAt);
    return FTimedate.Apply(utc, readAt);
}

void TSelectingClock::Abandon()
{
    // clock_settime never waits.
    FTimedate.Abandon();
}
