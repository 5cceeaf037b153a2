#pragma once
// The Windows clock: decides each time the clock is set, from the process's token, between
// SetSystemTime (elevated) and the helper started elevated, which asks an administrator to
// confirm first. The facts of elevation are a part of their own, so tests can stand in
// for what Wine cannot show.

#include "Elevation.h"
#include "HelperClock.h"
#include "SetSystemTimeClock.h"
#include "SystemClock.h"

#include <chrono>
#include <memory>

class TWindowsClock final : public ISystemClock
{
public:
    // The system's own elevation, and the helper beside this program.
    TWindowsClock();
    TWindowsClock(std::shared_ptr<const IElevation> elevation, const QString &helper,
                  std::chrono::milliseconds helperTimeout = THelperClock::kTimeout);

    // The backend the next request would go to.
    QString BackendName() const override;
    void Abandon() override;

protected:
    // Reads the token once per request; the backend it gives sets the clock.
    ISystemClock &Serving() override;

private:
    std::shared_ptr<const IElevation> FElevation;
    TSetSystemTimeClock FDirect;
    THelperClock FHelper;
};
