#pragma once
// Sets the clock through the helper QuorvelSetClock.exe, started elevated, for a process
// that may not set it itself: Windows asks for an administrator's confirmation first.
// The helper is handed the time's distance from the reading, so the time spent at the
// confirmation does not leave the clock behind; its exit code says what became of it.

#include "BoundedWait.h"
#include "Elevation.h"
#include "SystemClock.h"

#include <chrono>
#include <memory>

class THelperClock final : public ISystemClock
{
public:
    // The confirmation and the helper's run after it, as long as the bus's answer on Linux.
    static constexpr std::chrono::milliseconds kTimeout = std::chrono::seconds(30);

    // `helper`: the helper's full path.
    THelperClock(std::shared_ptr<const IElevation> elevation, const QString &helper,
                 std::chrono::milliseconds timeout = kTimeout);

    QString BackendName() const override;
    // Ends the running request's wait at once; the helper finishes, or not, on its own.
    void Abandon() override;

    // QuorvelSetClock.exe
    static QString HelperName();
    // The helper beside this program's executable.
    static QString HelperBesideProgram();

protected:
    // Waits in nested event loops, first for the confirmation (on a thread of its own),
    // then for the helper, so the window stays live and "終　了" is taken meanwhile.
    TClockResult Apply(const quorvel::TSettableTime &time, TClockInstant readAt) override;

private:
    std::shared_ptr<const IElevation> FElevation;
    QString FHelper;
    std::chrono::milliseconds FTimeout;
    std::weak_ptr<TBoundedWait> FRunning; // the waits of the request in progress, if any
};
