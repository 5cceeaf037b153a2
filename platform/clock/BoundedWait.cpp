#include "BoundedWait.h"

void TWaitCanceller::Begin() noexcept
{
    FRunning = true;
    FAbandoned = false;
}

void TWaitCanceller::End() noexcept
{
    FRunning = false;
    FAbandoned = false;
}

void TWaitCanceller::Abandon()
{
    if (!FRunning)
        return;
    FAbandoned = true;
    if (FCurrent)
        FCurrent->FLoop.quit();
}

TBoundedWait::TBoundedWait(std::chrono::milliseconds bound, TWaitCanceller &canceller)
    : FCanceller(canceller)
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(bound);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        FTimedOut = true;
        FLoop.quit();
    });
}

void TBoundedWait::Finish()
{
    FFinished = true;
    FLoop.quit();
}

TBoundedWait::TEnd TBoundedWait::Exec()
{
    if (!FFinished && !FCanceller.FAbandoned) {
        // Waits of one request run one after another, never nested.
        FCanceller.FCurrent = this;
        FTimer.start();
        FLoop.exec();
        FTimer.stop();
        FCanceller.FCurrent = nullptr;
    }
    if (FFinished)
        return TEnd::Finished;
    if (FTimedOut)
        return TEnd::TimedOut;
    // Neither finished nor timed out: abandoned, or the loop was ended by the application
    // quitting.
    return TEnd::Abandoned;
}
