/*
 * Starts the installed polkitd as a child and waits until it owns its bus name on the given
 * connection. It then checks that the owner is that very child and passes the clock privilege
 * check, stopping the daemon on any failure. Standard output and errors share one channel, which
 * Log accumulates across reads. The destructor stops the process.
 */
#include "RealPolkit.h"

#include "ClockPrivilege.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <signal.h>
#include <sys/prctl.h>

namespace {

// Interval between checks of the bus name while waiting for the daemon.
constexpr std::chrono::milliseconds kPoll = std::chrono::milliseconds(20);

} // namespace

TRealPolkit::~TRealPolkit()
{
    Stop();
}

QString TRealPolkit::Program()
{
    // The first executable path in this order wins; the canonical path resolves symlinks.
    for (const char *path : {"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd"}) {
        const QFileInfo program(QString::fromLatin1(path));
        if (program.isExecutable())
            return program.canonicalFilePath();
    }
    return {};
}

QString TRealPolkit::Start(const QDBusConnection &bus)
{
    const QString program = Program();
    if (program.isEmpty())
        return QStringLiteral("polkitd is not installed (Debian package polkitd)");

    // Stops an earlier run so one object never leaves two daemons, and clears the log so it covers
    // this run only.
    Stop();
    FLog.clear();
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    FProcess.start(program, {QStringLiteral("--no-debug")});
    if (!FProcess.waitForStarted(static_cast<int>(kStartTimeout.count())))
        return QStringLiteral("polkitd did not start: ") + FProcess.errorString();

    const QDeadlineTimer deadline(kStartTimeout);
    // Readiness shows only as the name appearing on the bus, so it is polled; waiting ends on
    // timeout or when the process exits.
    while (!bus.interface()->isServiceRegistered(kService)) {
        if (deadline.hasExpired() || FProcess.state() != QProcess::Running) {
            // The log is read before Stop, while the process's last output can still be collected.
            const QString log = Log();
            Stop();
            return QStringLiteral("polkitd did not take its name: ") + log;
        }
        QThread::msleep(static_cast<unsigned long>(kPoll.count()));
    }
    const qint64 pid = FProcess.processId();
    // Another process could own the name; comparing the owner's pid with the child's rules that
    // out.
    if (bus.interface()->servicePid(kService) != pid) {
        Stop();
        return QStringLiteral("%1 is not owned by the started polkitd").arg(kService);
    }
    if (!ClockPrivilegeGoneForGood(static_cast<pid_t>(pid))) {
        Stop();
        return QStringLiteral("polkitd (pid %1) may hold CAP_SYS_TIME").arg(pid);
    }
    return {};
}

void TRealPolkit::Stop()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
}

QString TRealPolkit::Log()
{
    // readAll returns only what arrived since the last read, so appending keeps the earlier
    // output.
    FLog += QString::fromLocal8Bit(FProcess.readAll());
    return FLog;
}
