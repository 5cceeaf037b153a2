#pragma once
// Marks a start-up child's first paint of a window on its standard output ("shown"), for
// bench_startup, which times the line and reads the child's memory while it stays up.

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>

class TFirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!FShown && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            FShown = true;
            std::puts("shown");
            std::fflush(stdout);
        }
        return false;
    }

private:
    bool FShown = false;
};
