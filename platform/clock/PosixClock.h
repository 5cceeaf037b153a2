#pragma once
// Sets CLOCK_REALTIME directly; needs CAP_SYS_TIME.

#include "SystemClock.h"

class TPosixClock final : public ISystemClock
{
public:
    QString BackendName() const override { return QStringLiteral("clock_settime"); }

protected:
    // The record's time as it stands: nothing waits between the reading and the change.
    TClockResult Apply(TClockInstant utc, TClockInstant readAt) override;
};
