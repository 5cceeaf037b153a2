#pragma once
// Sets CLOCK_REALTIME directly; needs CAP_SYS_TIME.

#include "SystemClock.h"

class TPosixClock final : public ISystemClock
{
public:
    QString BackendName() const override { return QStringLiteral("clock_settime"); }

protected:
    TClockResult Apply(TClockInstant utc) override;

private:
    friend class TSelectingClock;
};
