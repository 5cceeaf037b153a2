#pragma once
// Sets the clock through the Win32 SetSystemTime call; needs an elevated process.

#include "SystemClock.h"

class TSetSystemTimeClock final : public ISystemClock
{
public:
    QString BackendName() const override { return QStringLiteral("SetSystemTime"); }

protected:
    // The time as it stands: nothing waits between the reading and the change.
    TClockResult Apply(const quorvel::TSettableTime &time, TClockInstant readAt) override;
};
