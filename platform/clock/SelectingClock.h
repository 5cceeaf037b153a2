#pragma once
// The Linux clock: decides each time the clock is set, from the privileges the process
// holds then, between clock_settime (CAP_SYS_TIME held) and systemd-timedated.

#include "PosixClock.h"
#include "SystemClock.h"
#include "TimedateClock.h"

class TSelectingClock final : public ISystemClock
{
public:
    // The backend the next request would go to.
    QString BackendName() const override;
    void Abandon() override;

protected:
    // Reads the privileges once per request; the backend it gives sets the clock.
    ISystemClock &Serving() override;

private:
    TPosixClock FPosix;
    TTimedateClock FTimedate;
};
