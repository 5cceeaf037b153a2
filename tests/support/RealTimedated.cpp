#include "RealTimedated.h"

#include "ClockPrivilege.h"
#include "ToolPath.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kPoll = std::chrono::milliseconds(20);

// Where systemd 252 reads ntp-units.d lists; /lib is /usr/lib on Debian 12, but may still
// be a folder of its own elsewhere.
constexpr const char *kMachineListFolders[] = {
    "/etc/systemd/ntp-units.d", "/usr/local/lib/systemd/ntp-units.d",
    "/usr/lib/systemd/ntp-units.d", "/lib/systemd/ntp-units.d"};
// The one folder laid even where none exists.
constexpr char kRun[] = "/run";
constexpr char kRunSystemd[] = "/run/systemd";
constexpr char kRunListFolder[] = "/run/systemd/ntp-units.d";
// Overrides every list; it must not reach timedated from the test's environment.
constexpr char kServicesVariable[] = "SYSTEMD_TIMEDATED_NTP_SERVICES";

// Between fork and exec only system calls are safe, so the reason is written by hand.
[[noreturn]] void FailInChild(const char *step)
{
    const int error = errno;
    char digits[12];
    int n = 0;
    for (int rest = error; n == 0 || rest > 0; rest /= 10)
        digits[n++] = char('0' + rest % 10);
    const char prefix[] = "no private mount namespace for timedated: ";
    (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    (void)!::write(STDERR_FILENO, step, qstrlen(step));
    (void)!::write(STDERR_FILENO, ", errno ", 8);
    while (n > 0)
        (void)!::write(STDERR_FILENO, &digits[--n], 1);
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(127);
}

bool IsFolder(const char *path)
{
    struct stat status = {};
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

void BindLaidList(const char *laid, const char *folder)
{
    if (::mount(laid, folder, nullptr, MS_BIND, nullptr) != 0)
        FailInChild(folder);
}

// Runs in the child: a mount namespace of its own, private so nothing reaches the
// machine's mounts, where every ntp-units.d folder shows `laid` and nothing else.
void LayListInPrivateNamespace(const char *laid)
{
    if (::unshare(CLONE_NEWNS) != 0)
        FailInChild("unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        FailInChild("making / private");
    for (const char *folder : kMachineListFolders)
        if (IsFolder(folder))
            BindLaidList(laid, folder);
    // A fresh /run/systemd (or /run, on a machine without it) to hold the one folder
    // that exists everywhere; the rest of /run, where sockets may live, stays.
    const bool runSystemd = IsFolder(kRunSystemd);
    const char *fresh = runSystemd ? kRunSystemd : kRun;
    if (::mount("tmpfs", fresh, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        FailInChild(fresh);
    if ((!runSystemd && ::mkdir(kRunSystemd, 0755) != 0) || ::mkdir(kRunListFolder, 0755) != 0)
        FailInChild(kRunListFolder);
    BindLaidList(laid, kRunListFolder);
}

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
    if (!FListDir.isValid())
        return QStringLiteral("no temporary folder for the ntp-units.d list");
    const QString laid = FListDir.filePath(QStringLiteral("ntp-units.d"));
    QDir(laid).removeRecursively();
    QFile list(laid + QStringLiteral("/quorvel.list"));
    if (!QDir().mkpath(laid) || (!ntpUnits.isEmpty() && !list.open(QIODevice::WriteOnly)))
        return QStringLiteral("cannot lay the ntp-units.d list in ") + laid;
    if (!ntpUnits.isEmpty())
        list.write(ntpUnits.join(u'\n').toUtf8() + '\n');
    list.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    environment.remove(QString::fromLatin1(kServicesVariable));
    FProcess.setProcessEnvironment(environment);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setChildProcessModifier([laidPath = QFile::encodeName(laid)] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        LayListInPrivateNamespace(laidPath.constData());
    });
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
