// Entry point: the application object creates Form1 and runs the loop until it closes.

#include "Application.h"
#include "StartupFailure.h"
#include "UntQuorvel.h"
#include "clock/SystemClock.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    auto startupGuard = std::make_unique<TStartupFailureExit>();
    QApplication qtApplication(argc, argv);
    startupGuard.reset();

    TApplication Application;
    RunApplication(Application, [] { return std::make_unique<TForm1>(CreateSystemClock()); });
    return 0;
}
