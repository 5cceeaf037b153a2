#pragma once

// Qt calls abort() when no platform plugin can open a display. While the application object
// is being made, this guard turns that into exit status 1 with Qt's own message, so a start
// without a usable display reads as an ordinary failure rather than a crash.
class TStartupFailureExit
{
public:
    TStartupFailureExit();
    ~TStartupFailureExit();
    TStartupFailureExit(const TStartupFailureExit &) = delete;
    TStartupFailureExit &operator=(const TStartupFailureExit &) = delete;
};
