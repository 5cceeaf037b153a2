#pragma once
// Sets CLOCK_REALTIME directly; needs CAP_SYS_TIME.

#include "SystemClock.h"

class TPosixClock final : public ISystemClock
{
public:
    QString BackendName() const override { return QStringLiteral("clock_settime"); }

protected:
    // The time as it stands: nothing waits between the reading and the change.
    TClockResult Apply(const quorvel::TSettableTime &time, TClockInstant readAt) override;
};

// CAP_SYS_TIME in the effective set: clock_settime will be allowed.
bool HasClockPrivilege() noexcept;
