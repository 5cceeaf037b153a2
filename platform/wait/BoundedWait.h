#pragma once
// A nested event loop with a time limit, so the window keeps painting and taking clicks while
// a layer waits for a peer. One object serves the successive waits of one request: Finish()
// ends the running wait, Abandon() ends it and every later one (the request's owner has gone),
// and the outcome stays readable after Enter() returns. Used on one thread only.

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class QEventLoop;

class TBoundedWait : public QObject
{
public:
    enum class TEnd
    {
        Finished,  // Finish() was called
        TimedOut,  // the bound ran out first
        Abandoned, // Abandon() was called, now or before
        Quitting,  // the application is quitting: nobody needs the result any more
        Refused,   // entered while already waiting; the running wait goes on
    };

    // Outlives every wait it runs.
    TBoundedWait();
    TBoundedWait(const TBoundedWait &) = delete;
    TBoundedWait &operator=(const TBoundedWait &) = delete;

    // Runs the event loop until Finish(), Abandon(), the bound or the application quitting.
    // A Finish() or Abandon() that came before ends it at once; a bound of zero or less
    // only collects them.
    TEnd Enter(std::chrono::milliseconds bound);
    // Enters again after each Finish() until done() holds (Finished) or the deadline
    // passes (TimedOut, unless done() holds by then). The deadline is finite.
    TEnd EnterUntil(const std::function<bool()> &done, QDeadlineTimer deadline);

    // Ends the running wait, or the next one when none runs.
    void Finish();
    // Ends the running wait and every later one with TEnd::Abandoned, until Reset().
    void Abandon();
    // Forgets a Finish() or Abandon() not yet collected, for a new request.
    void Reset() noexcept;

    bool IsWaiting() const noexcept { return FLoop != nullptr; }
    bool IsAbandoned() const noexcept { return FAbandoned; }
    // The running wait's bound has passed, though the loop may not have seen it yet: work
    // done in slices inside the wait stops early then.
    bool HasRunOut() const noexcept { return FLoop && FBound.hasExpired(); }
    // How the last wait ended.
    TEnd Outcome() const noexcept { return FOutcome; }

private:
    QTimer FTimer;
    QDeadlineTimer FBound;       // the running wait's
    QEventLoop *FLoop = nullptr; // the running loop, if any
    bool FFinished = false;
    bool FTimedOut = false;
    bool FAbandoned = false;
    TEnd FOutcome = TEnd::Finished;
};
