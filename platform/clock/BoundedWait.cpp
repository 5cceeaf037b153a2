#include "BoundedWait.h"

#include <QCoreApplication>
#include <QEvent>

TBoundedWait::TBoundedWait(std::chrono::milliseconds bound)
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
    if (!FFinished) {
        QCoreApplication *application = QCoreApplication::instance();
        if (application)
            application->installEventFilter(this);
        FTimer.start();
        FLoop.exec();
        FTimer.stop();
        if (application)
            application->removeEventFilter(this);
    }
    if (FFinished)
        return TEnd::Finished;
    if (FTimedOut)
        return TEnd::TimedOut;
    // Neither finished nor timed out: the loop was ended from outside.
    return TEnd::Abandoned;
}

bool TBoundedWait::eventFilter(QObject *watched, QEvent *event)
{
    // A main window has no parent; popups (a combo box's list) close too, and have one.
    // The window decides itself whether to close.
    if (event->type() == QEvent::Close && watched->isWidgetType() && watched->parent() == nullptr) {
        FLoop.quit();
    }
    return false;
}
