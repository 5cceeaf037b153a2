// Entry point: the application object creates Form1 and runs the loop until it closes.

#include "Application.h"
#include "DisplayCheck.h"
#include "RunningMark.h"
#include "ShowState.h"
#include "SystemClock.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    HoldRunningMark();
    // Exit status 1: started where no desktop can show the window.
    if (const QString noDisplay = NoDisplayMessage(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.toLocal8Bit().constData());
        return 1;
    }
    auto watch = std::make_unique<TPlatformStartWatch>(argc, argv);
    QApplication qtApplication(argc, argv);
    watch.reset();
    TApplication Application;
    return RunApplication(
        Application, [] { return std::make_unique<TForm1>(CreateSystemClock()); }, ShowAsStarted);
}
