#pragma once
// Stand-ins for what Wine cannot show of Windows' elevation: its user is always an elevated
// administrator, and it starts an elevated program without a confirmation.

#include "Elevation.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// The token of a program started normally, the real confirmation and start otherwise.
class TNotElevated final : public TShellElevation
{
public:
    bool IsElevated() const override { return false; }
};

// A confirmation that ends with the system's `error` (1223: declined) once `Release` is set,
// at once when it starts set; counts the starts it was asked for.
class TStandInConfirmation final : public IElevation
{
public:
    explicit TStandInConfirmation(unsigned long error, bool released = true) : FError(error)
    {
        Release->store(released);
    }

    bool IsElevated() const override { return Elevated; }

    TLaunch LaunchElevated(const QString &, const QString &, void *) const override
    {
        ++*Starts;
        // Held by the thread: the request may give up on it first.
        const std::shared_ptr<std::atomic_bool> release = Release;
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        TLaunch launch;
        launch.Error = FError;
        return launch;
    }

    bool Elevated = false;
    const std::shared_ptr<std::atomic_bool> Release = std::make_shared<std::atomic_bool>();
    const std::shared_ptr<std::atomic_int> Starts = std::make_shared<std::atomic_int>(0);

private:
    unsigned long FError;
};
