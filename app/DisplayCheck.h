#pragma once
// Whether the desktop can be reached before Qt tries: without one, Qt ends the process
// with abort() and advice to reinstall, which helps nobody. Used by main() only. Windows
// always has its desktop: there the check passes and the watch does nothing.

#include <QString>

// The line for standard error, without its newline.
QString NoDisplayLine();

// NoDisplayLine() when neither DISPLAY nor WAYLAND_DISPLAY names a display
// that answers; empty when the program can go on, or when the user chose a platform
// (QT_QPA_PLATFORM, -platform), or on Windows.
QString NoDisplayMessage(int argc, const char *const *argv);

// How many times the program starts before it believes Qt's failure to open a display
// that answers: an X server that resets as its last client leaves drops the connections
// it has accepted meanwhile, so one refused connection says nothing.
inline constexpr int kDisplayStartAttempts = 3;

// Held while the QApplication is constructed: should Qt still fail to open the display,
// starts the program afresh (the same arguments) while the display answers and attempts
// remain; else prints NoDisplayLine() and exits with 1 instead of aborting. Qt's platform
// messages of that time are held back until it is clear they are not part of that failure.
class TPlatformStartWatch
{
public:
    // `argv` as main() received it, before Qt takes its own options out.
    TPlatformStartWatch(int argc, const char *const *argv);
    ~TPlatformStartWatch();
    TPlatformStartWatch(const TPlatformStartWatch &) = delete;
    TPlatformStartWatch &operator=(const TPlatformStartWatch &) = delete;
};
