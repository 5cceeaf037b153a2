/*
 * Chooses clock_settime or timedated by checking CAP_SYS_TIME on each call.
 */
#include "SelectingClock.h"

QString TSelectingClock::BackendName() const
{
    // Checked again here, so the name can differ from the backend that served the last request.
    return HasClockPrivilege() ? FPosix.BackendName() : FTimedate.BackendName();
}

ISystemClock &TSelectingClock::Serving()
{
    if (HasClockPrivilege())
        return FPosix;
    return FTimedate;
}

void TSelectingClock::Abandon()
{
    // clock_settime never waits.
    FTimedate.Abandon();
}

std::unique_ptr<ISystemClock> CreateSystemClock()
{
    return std::make_unique<TSelectingClock>();
}
