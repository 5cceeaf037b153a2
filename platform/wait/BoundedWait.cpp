/*
 * Enter() runs a local QEventLoop that Finish(), Abandon() and the single-shot timer each end by
 * setting a flag and quitting it. After exec() returns, the flags are read with abandonment first,
 * then finishing, then time-out. FLoop marks the running wait, so a nested Enter() is refused, and
 * the scope guard stops the timer and clears FLoop however exec() ends. EnterUntil() repeats
 * Enter() against one deadline.
 */
#include "BoundedWait.h"

#include <QEventLoop>
#include <QScopeGuard>

TBoundedWait::TBoundedWait()
{
    FTimer.setSingleShot(true);
    // A coarse timer may end a wait 5% early or late; the time client's attempt delay and
    // its time-outs are promised to the millisecond.
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        FTimedOut = true;
        if (FLoop)
            FLoop->quit();
    });
}

TBoundedWait::TEnd TBoundedWait::Enter(std::chrono::milliseconds bound)
{
    if (FLoop)
        return TEnd::Refused;

    FTimedOut = false;
    if (!FAbandoned && !FFinished && bound > std::chrono::milliseconds::zero()) {
        QEventLoop loop;
        FLoop = &loop;
        const auto cleanUp = qScopeGuard([this] {
            FTimer.stop();
            FLoop = nullptr;
        });
        FBound = QDeadlineTimer(bound, Qt::PreciseTimer);
        FTimer.start(bound);
        loop.exec();
    } else if (!FAbandoned && !FFinished) {
        FTimedOut = true;
    }

    if (FAbandoned)
        FOutcome = TEnd::Abandoned;
    else if (FFinished)
        FOutcome = TEnd::Finished;
    else if (FTimedOut)
        FOutcome = TEnd::TimedOut;
    else
        // exec() also returns, at once, when the application is quitting.
        FOutcome = TEnd::Quitting;
    // A Finish() is used up by the wait that reports it, while FAbandoned stays set until Reset().
    FFinished = false;
    return FOutcome;
}

TBoundedWait::TEnd TBoundedWait::EnterUntil(const std::function<bool()> &done,
                                            QDeadlineTimer deadline)
{
    while (!done()) {
        const TEnd end =
            Enter(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
        if (end == TEnd::TimedOut)
            return done() ? TEnd::Finished : TEnd::TimedOut;
        if (end != TEnd::Finished)
            return end;
    }
    FOutcome = TEnd::Finished;
    return FOutcome;
}

void TBoundedWait::Finish()
{
    FFinished = true;
    if (FLoop)
        FLoop->quit();
}

void TBoundedWait::Abandon()
{
    FAbandoned = true;
    if (FLoop)
        FLoop->quit();
}

void TBoundedWait::Reset() noexcept
{
    FFinished = false;
    FAbandoned = false;
}
