#pragma once
// A nested event loop with a time limit, so the window keeps painting and taking clicks
// while the clock layer waits for the system bus. A wait is also given up when its request
// is abandoned (TWaitCanceller) or the application quits: nobody needs its result then.

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <chrono>

class TBoundedWait;

// Lets the owner of a request end the waits it runs from outside, e.g. when the window
// that asked is closing. Shared between a clock and its running request, since the clock
// may be gone before the request's wait returns.
class TWaitCanceller
{
public:
    // Marks a request running; an abandon from before is forgotten.
    void Begin() noexcept;
    void End() noexcept;
    // Ends the running request's current wait and any later one; nothing when no request
    // is running.
    void Abandon();

private:
    friend class TBoundedWait;

    bool FRunning = false;
    bool FAbandoned = false;
    TBoundedWait *FCurrent = nullptr;
};

class TBoundedWait : public QObject
{
public:
    enum class TEnd
    {
        Finished, // Finish() was called
        TimedOut,
        Abandoned, // by the canceller or the application quitting
    };

    TBoundedWait(std::chrono::milliseconds bound, TWaitCanceller &canceller);

    // Ends the wait with TEnd::Finished; may come before Exec().
    void Finish();
    TEnd Exec();

private:
    friend class TWaitCanceller;

    QEventLoop FLoop;
    QTimer FTimer;
    TWaitCanceller &FCanceller;
    bool FFinished = false;
    bool FTimedOut = false;
};
