/*
 * Chooses the backend for each request rather than once at construction: an elevated process sets
 * the clock directly, and any other goes through the elevated helper.
 */
#include "WindowsClock.h"

TWindowsClock::TWindowsClock()
    : TWindowsClock(std::make_shared<TShellElevation>(), THelperClock::HelperBesideProgram())
{
}

// FElevation is initialised from the copy before FHelper receives the moved pointer, so both share
// one elevation object.
TWindowsClock::TWindowsClock(std::shared_ptr<const IElevation> elevation, const QString &helper,
                             std::chrono::milliseconds helperTimeout)
    : FElevation(elevation), FHelper(std::move(elevation), helper, helperTimeout)
{
}

QString TWindowsClock::BackendName() const
{
    return FElevation->IsElevated() ? FDirect.BackendName() : FHelper.BackendName();
}

void TWindowsClock::Abandon()
{
    // SetSystemTime never waits.
    FHelper.Abandon();
}

ISystemClock &TWindowsClock::Serving()
{
    if (FElevation->IsElevated())
        return FDirect;
    return FHelper;
}

std::unique_ptr<ISystemClock> CreateSystemClock()
{
    return std::make_unique<TWindowsClock>();
}
