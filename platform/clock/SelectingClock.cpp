#include "SelectingClock.h"

QString TSelectingClock::BackendName() const
{
    return HasClockPrivilege() ? FPosix.BackendName() : FTimedate.BackendName();
}

TClockResult TSelectingClock::Apply(TClockInstant utc)
{
    if (HasClockPrivilege())
        return FPosix.Apply(utc);
    return FTimedate.Apply(utc);
}

void TSelectingClock::Abandon()
{
    // clock_settime never waits.
    FTimedate.Abandon();
}
