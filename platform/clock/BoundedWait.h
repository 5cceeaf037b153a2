#pragma once
// A nested event loop with a time limit, so the window keeps painting and taking clicks
// while the clock layer waits for the system bus. A wait is also given up when a main
// window is asked to close or the application quits: nobody needs its result then.

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <chrono>

class TBoundedWait : public QObject
{
public:
    enum class TEnd
    {
        Finished, // Finish() was called
        TimedOut,
        Abandoned, // a window closing or the application quitting
    };

    explicit TBoundedWait(std::chrono::milliseconds bound);

    // Ends the wait with TEnd::Finished; may come before Exec().
    void Finish();
    TEnd Exec();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QEventLoop FLoop;
    QTimer FTimer;
    bool FFinished = false;
    bool FTimedOut = false;
};
