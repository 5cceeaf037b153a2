#pragma once
// Sets the clock through the Win32 SetSystemTime call.

#include "SystemClock.h"

class TWindowsClock final : public ISystemClock
{
public:
    QString BackendName() const override { return QStringLiteral("SetSystemTime"); }

protected:
    TClockResult Apply(TClockInstant utc) override;
};
