#include "RealTimedated.h"

#include "ClockPrivilege.h"
#include "ToolPath.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <signal.h>
#include <sys/prctl.h>

namespace {

constexpr std::chrono::milliseconds kPoll = std::chrono::milliseconds(20);

// timedated's own list of NTP units; set, even empty, it replaces every ntp-units.d list,
// so nothing comes from the time service this machine has installed. A private mount
// namespace over the list folders cannot be made private inside a chroot, where CI runs.
constexpr char kNtpUnitsVariable[] = "SYSTEMD_TIMEDATED_NTP_SERVICES";

} // namespace

TRealTimedated::~TRealTimedated()
{
    Stop();
}

QString TRealTimedated::Program()
{
    for (const char *path :
         {"/lib/systemd/systemd-timedated", "/usr/lib/systemd/systemd-timedated"}) {
        const QFileInfo program(QString::fromLatin1(path));
        if (program.isExecutable())
            return program.canonicalFilePath();
    }
    return {};
}

QString TRealTimedated::Start(const QString &address, const QDBusConnection &bus,
                              const QStringList &ntpUnits)
{
    const QString program = Program();
    if (program.isEmpty())
        return QStringLiteral("systemd-timedated is not installed");
    const QString setpriv = FindTool(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return QStringLiteral("setpriv is missing, so timedated cannot run without CAP_SYS_TIME");

    Stop();
    FLog.clear();
    // A timedated just stopped may still own the name, and would pass for the new one.
    const QDeadlineTimer released(kStartTimeout);
    while (bus.interface()->isServiceRegistered(kService)) {
        if (released.hasExpired())
            return QStringLiteral("an earlier timedated still owns its name");
        QThread::msleep(static_cast<unsigned long>(kPoll.count()));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    environment.insert(QString::fromLatin1(kNtpUnitsVariable), ntpUnits.join(u':'));
    FProcess.setProcessEnvironment(environment);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    FProcess.start(setpriv, WithoutClockPrivilegeOptions() << program);
    if (!FProcess.waitForStarted(static_cast<int>(kStartTimeout.count())))
        return QStringLiteral("timedated did not start: ") + FProcess.errorString();

    // Owning its name means setpriv has long since replaced itself with timedated.
    const QDeadlineTimer deadline(kStartTimeout);
    while (!bus.interface()->isServiceRegistered(kService)) {
        if (deadline.hasExpired() || FProcess.state() != QProcess::Running) {
            const QString log = Log();
            Stop();
            return QStringLiteral("timedated did not take its name: ") + log;
        }
        QThread::msleep(static_cast<unsigned long>(kPoll.count()));
    }

    const qint64 pid = FProcess.processId();
    const uint owner = bus.interface()->servicePid(kService);
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
    if (owner != pid || exe != program) {
        Stop();
        return QStringLiteral("the name's owner (pid %1) is not the started timedated (pid %2, %3)")
            .arg(owner)
            .arg(pid)
            .arg(exe);
    }
    // It runs as root in CI, so its bounding set must lack the right too.
    if (!ClockPrivilegeGoneForGood(static_cast<pid_t>(pid))) {
        Stop();
        return QStringLiteral("timedated (pid %1) may hold CAP_SYS_TIME; nothing is sent to it")
            .arg(pid);
    }
    return {};
}

void TRealTimedated::Stop()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
}

QString TRealTimedated::Log()
{
    FLog += QString::fromLocal8Bit(FProcess.readAll());
    return FLog;
}
