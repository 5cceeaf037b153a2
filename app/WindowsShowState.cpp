/*
 * Shows the window maximised or minimised when the process's start-up information asks for it,
 * otherwise normally.
 */
#include "ShowState.h"

#include <QWidget>
#include <windows.h>

void ShowAsStarted(QWidget &form)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    // wShowWindow counts only with STARTF_USESHOWWINDOW set; other values, such as SW_SHOWNORMAL,
    // fall through to show().
    const bool given = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
    if (given && startup.wShowWindow == SW_SHOWMAXIMIZED)
        form.showMaximized();
    else if (given &&
             (startup.wShowWindow == SW_SHOWMINIMIZED ||
              startup.wShowWindow == SW_SHOWMINNOACTIVE || startup.wShowWindow == SW_MINIMIZE))
        form.showMinimized();
    else
        form.show();
}
