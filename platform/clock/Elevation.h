#pragma once
// Windows' part in the right to set the clock: whether this process runs elevated, and
// starting a program elevated, which shows the administrator's confirmation (UAC) first.
// An interface, so that tests can stand in for what Wine cannot show: its user is always
// an elevated administrator, and it starts an elevated program without asking.

#include <QString>
#include <memory>

struct THandleCloser
{
    void operator()(void *handle) const noexcept;
};
// A process handle (HANDLE), closed with its owner.
using TProcessHandle = std::unique_ptr<void, THandleCloser>;

// A program started elevated, or the system's error code when it was not (1223: the
// confirmation was declined; 2 or 3: no such program).
struct TLaunch
{
    TProcessHandle Process; // null when not started
    unsigned long Error = 0;
};

class IElevation
{
public:
    virtual ~IElevation() = default;

    // Whether this process holds an elevated token, with the right to set the clock.
    virtual bool IsElevated() const = 0;

    // Starts `program` with `parameters` elevated. Blocks for as long as the confirmation is
    // shown, so it runs on a thread of its own; it may still be running when the window
    // that asked is gone. `owner` (HWND, may be null) is the window the confirmation
    // belongs to.
    virtual TLaunch LaunchElevated(const QString &program, const QString &parameters,
                                   void *owner) const = 0;
};

// The system's own: the process token, and ShellExecuteEx with the verb "runas".
class TShellElevation : public IElevation
{
public:
    bool IsElevated() const override;
    TLaunch LaunchElevated(const QString &program, const QString &parameters,
                           void *owner) const override;
};
