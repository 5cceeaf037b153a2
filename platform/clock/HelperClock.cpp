/*
 * Sets the clock by starting the elevated helper and turning its exit code into a result, waiting
 * in nested event loops throughout. Apply makes a fresh shared wait and passes RunHelper the
 * elevation interface, the helper path and the time's offset from the reading. RunHelper starts
 * the launch on a detached thread, which stores its TLaunch in a shared TLaunchState and then
 * signals that state's event. RunHelper waits for that event and then for the helper process, both
 * against one deadline. NotStarted or Ended then sorts the outcome. Abandon reaches the running
 * wait through a weak pointer, so once Apply has returned it finds nothing to end.
 */
#include "HelperClock.h"

#include "ClockCauses.h"
#include "ClockOffset.h"
#include "SetClockExit.h"

#include <windows.h>

#include <QCoreApplication>
#include <QDir>
#include <QWinEventNotifier>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Between a request and the thread that starts the helper, which may outlive both.
struct TLaunchState
{
    std::mutex Mutex;
    // Written under Mutex by the launching thread before it sets Over; RunHelper reads it only
    // after Over is signalled, so by then it holds a value.
    std::optional<TLaunch> Launch; // once the start is over
    // Set once the start is over; manual reset, so a late look still finds it set.
    const HANDLE Over = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);

    TLaunchState() = default;
    // The state owns the event handle, so a copy would close it twice.
    TLaunchState(const TLaunchState &) = delete;
    TLaunchState &operator=(const TLaunchState &) = delete;
    // The last shared owner runs this, which may be the detached thread long after RunHelper
    // returned.
    ~TLaunchState()
    {
        // Null when CreateEventW failed; RunHelper checks for that before any thread is started.
        if (Over)
            ::CloseHandle(Over);
    }
};

// A zero-timeout poll: it never blocks, and it is true only when the handle is already signalled.
bool IsSignalled(HANDLE handle)
{
    return ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

// Waits in the event loop until `handle` is signalled.
TBoundedWait::TEnd WaitFor(HANDLE handle, TBoundedWait &wait, QDeadlineTimer deadline)
{
    // The notifier lives only for this one wait; each activation calls Finish on the wait.
    QWinEventNotifier notifier(handle);
    QObject::connect(&notifier, &QWinEventNotifier::activated, &wait, &TBoundedWait::Finish);
    return wait.EnterUntil([handle] { return IsSignalled(handle); }, deadline);
}

// TimedOut gives HelperSilent, whose cause carries the whole timeout rather than the time that was
// left; any other unfinished end counts as Abandoned.
TClockResult Unfinished(TBoundedWait::TEnd end, std::chrono::milliseconds timeout,
                        const QString &what)
{
    if (end == TBoundedWait::TEnd::TimedOut)
        return TClockResult::Failure(TClockKind::HelperSilent, what + QStringLiteral(": no end"),
                                     {clockcause::Seconds(timeout)});
    return TClockResult::Failure(TClockKind::Abandoned,
                                 what + QStringLiteral(": no longer awaited"));
}

// ERROR_CANCELLED (1223) means the confirmation was declined; codes 2 and 3 mean the helper is
// missing, named in the cause; any other code goes into a HelperNotStarted cause.
TClockResult NotStarted(unsigned long error, const QString &helper)
{
    const QString detail =
        QStringLiteral("ShellExecuteEx runas %1: error %2").arg(helper).arg(error);
    switch (error) {
    case ERROR_CANCELLED:
        return TClockResult::Failure(TClockKind::ConfirmationDeclined, detail);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return TClockResult::Failure(TClockKind::HelperMissing, detail,
                                     {THelperClock::HelperName()});
    default:
        return TClockResult::Failure(TClockKind::HelperNotStarted, detail,
                                     {clockcause::Code(error)});
    }
}

TClockResult Ended(DWORD exitCode)
{
    const quorvel::TSetClockReport report = quorvel::SetClockReportOf(exitCode);
    // The exit code is printed as eight hex digits, so 255 reads "0x000000ff".
    const QString detail = QStringLiteral("%1 ended with 0x%2")
                               .arg(THelperClock::HelperName())
                               .arg(exitCode, 8, 16, QLatin1Char('0'));
    switch (report.Outcome) {
    case quorvel::TSetClockOutcome::Set:
        return TClockResult::Success();
    case quorvel::TSetClockOutcome::BeforeBuildDay:
        // The helper applied the settable-time rule to its own clock; the user sees the same cause
        // as an in-process refusal, with the helper's exit code in the detail.
        return RuleRefusal(quorvel::TSettableKind::BeforeBuildDay, detail);
    case quorvel::TSetClockOutcome::TooFarAhead:
        return RuleRefusal(quorvel::TSettableKind::TooFarAhead, detail);
    case quorvel::TSetClockOutcome::SystemRefused:
        // The helper ran but its own SetSystemTime failed; that error code, not the exit code,
        // goes into the cause.
        return TClockResult::Failure(
            TClockKind::HelperFailed,
            detail + QStringLiteral(": SetSystemTime error %1").arg(report.Code),
            {clockcause::Code(report.Code)});
    case quorvel::TSetClockOutcome::BadArgument:
    case quorvel::TSetClockOutcome::Foreign:
        break;
    }
    // Reached by a bad argument, a foreign exit code, or any outcome the switch does not name; the
    // raw exit code goes into the cause.
    return TClockResult::Failure(TClockKind::HelperFailed, detail, {clockcause::Code(exitCode)});
}

// Nothing of the clock object is touched here: its owner may be gone once a wait returns.
TClockResult RunHelper(const std::shared_ptr<const IElevation> &elevation, const QString &helper,
                       quorvel::TClockOffset offset, std::chrono::milliseconds timeout,
                       TBoundedWait &wait)
{
    // One deadline covers both waits, so a 30 s timeout with a 25 s confirmation leaves the helper
    // 5 s.
    const QDeadlineTimer deadline(timeout);
    // Shared with the thread, so the state stays alive when RunHelper returns early on a time-out
    // or an abandon.
    const auto state = std::make_shared<TLaunchState>();
    if (!state->Over) {
        const DWORD error = ::GetLastError();
        return TClockResult::Failure(TClockKind::HelperNotStarted,
                                     QStringLiteral("CreateEvent: error %1").arg(error),
                                     {clockcause::Code(error)});
    }
    // The confirmation belongs to the window the command came from.
    void *const owner = ::GetActiveWindow();
    // Everything is captured by value; the thread touches neither the clock nor the wait. If
    // RunHelper has already left, any process handle it stores is closed when the state goes.
    std::thread([state, elevation, helper, owner,
                 argument = QString::fromStdString(quorvel::OffsetArgument(offset))] {
        // Blocks for as long as the confirmation is shown.
        TLaunch launch = elevation->LaunchElevated(helper, argument, owner);
        {
            const std::lock_guard lock(state->Mutex);
            state->Launch = std::move(launch);
        }
        ::SetEvent(state->Over);
    }).detach();

    const QString starting = QStringLiteral("starting ") + helper;
    if (const TBoundedWait::TEnd end = WaitFor(state->Over, wait, deadline);
        end != TBoundedWait::TEnd::Finished)
        return Unfinished(end, timeout, starting);
    TLaunch launch;
    {
        const std::lock_guard lock(state->Mutex);
        // Over was set only after Launch was stored, so the optional holds a value here.
        launch = std::move(*state->Launch);
    }
    // A null process means the start failed, and Error says why.
    if (!launch.Process)
        return NotStarted(launch.Error, helper);

    const HANDLE process = launch.Process.get();
    // The same deadline: the helper gets only what the confirmation left.
    if (const TBoundedWait::TEnd end = WaitFor(process, wait, deadline);
        end != TBoundedWait::TEnd::Finished)
        return Unfinished(end, timeout, helper);
    DWORD exitCode = 0;
    // The process is signalled by now, so the code read is its final exit code.
    if (!::GetExitCodeProcess(process, &exitCode)) {
        const DWORD error = ::GetLastError();
        return TClockResult::Failure(TClockKind::HelperFailed,
                                     QStringLiteral("GetExitCodeProcess: error %1").arg(error),
                                     {clockcause::Code(error)});
    }
    return Ended(exitCode);
}

} // namespace

THelperClock::THelperClock(std::shared_ptr<const IElevation> elevation, const QString &helper,
                           std::chrono::milliseconds timeout)
    : FElevation(std::move(elevation)), FHelper(helper), FTimeout(timeout)
{
}

// The helper's file name, not its full path.
QString THelperClock::BackendName() const
{
    return HelperName();
}

void THelperClock::Abandon()
{
    // Null once the request is over: the wait's only owner is the pointer inside Apply.
    if (const std::shared_ptr<TBoundedWait> wait = FRunning.lock())
        wait->Abandon();
}

QString THelperClock::HelperName()
{
    // QUORVEL_SETCLOCK: the helper's file name, from the build system.
    return QStringLiteral(QUORVEL_SETCLOCK);
}

QString THelperClock::HelperBesideProgram()
{
    // applicationDirPath uses '/', so the joined path is converted to backslashes at the end.
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u'/' + HelperName());
}

TClockResult THelperClock::Apply(const quorvel::TSettableTime &time, TClockInstant readAt)
{
    // Held here: the request may outlive the clock.
    const auto wait = std::make_shared<TBoundedWait>();
    // Each request replaces the last one's entry; Abandon finds the wait only while this call
    // runs.
    FRunning = wait;
    // Within kMaxClockOffset: a settable time and any clock a record can show are closer.
    return RunHelper(FElevation, FHelper, time.Utc() - readAt, FTimeout, *wait);
}
