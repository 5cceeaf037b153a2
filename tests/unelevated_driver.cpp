// Not a test: the program as a user who started it normally runs it on Windows, for the
// window tests under Wine (scripts/windows). Wine's user is always elevated, so only the
// token's answer is replaced, by "not elevated"; the rest is the program's own: "時間設定"
// starts the helper beside it through the real confirmation.

#include "Application.h"
#include "ElevationStandIns.h"
#include "HelperClock.h"
#include "ShowState.h"
#include "UntQuorvel.h"
#include "WindowsClock.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication qtApplication(argc, argv);
    TApplication Application;
    return RunApplication(
        Application,
        [] {
            return std::make_unique<TForm1>(std::make_unique<TWindowsClock>(
                std::make_shared<TNotElevated>(), THelperClock::HelperBesideProgram()));
        },
        ShowAsStarted);
}
