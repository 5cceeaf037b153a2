// Quorvel's own start for bench_startup: what app/main.cpp does, with the same libraries,
// and the first paint marked. The first query goes to the loopback address given, never to
// a preset server.
//   startup_quorvel HOST

#include "Application.h"
#include "DisplayCheck.h"
#include "FirstPaint.h"
#include "ShowState.h"
#include "SystemClock.h"
#include "UntQuorvel.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const QString host = argc >= 2 ? QString::fromLatin1(argv[1]) : QString();
    auto watch = std::make_unique<TPlatformStartWatch>(argc, argv);
    QApplication qtApplication(argc, argv);
    watch.reset();
    TFirstPaint firstPaint;
    qtApplication.installEventFilter(&firstPaint);
    TApplication Application;
    return RunApplication(
        Application,
        [&] { return std::make_unique<TForm1>(CreateSystemClock(), QStringList{host}); },
        ShowAsStarted);
}
