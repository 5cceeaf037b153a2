/*
 * Runs a dbus-daemon as a child process from a configuration written into the object's temporary
 * directory, and hands out named connections to it. Start writes the configuration, launches the
 * daemon and reads back the bus address it prints as its first line of output. Connect records
 * each connection name so that Stop can disconnect them before killing the daemon. The destructor
 * calls Stop, so the daemon and the connections end with the object.
 */
#include "PrivateBus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <signal.h>
#include <sys/prctl.h>

TPrivateBus::~TPrivateBus()
{
    Stop();
}

QString TPrivateBus::Start()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return QStringLiteral("dbus-daemon not found");
    if (!FDir.isValid())
        return QStringLiteral("no temporary directory");

    const QString config = FDir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + config;
    // The template's %1 becomes the temporary directory's path, so the listen socket the
    // configuration names is created inside it.
    file.write(QString::fromUtf8(FConfigTemplate).arg(FDir.path()).toUtf8());
    file.close();

    // Runs in the child before exec: the kernel sends the daemon SIGKILL as soon as this process
    // dies.
    FDaemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    FDaemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--nosyslog"), QStringLiteral("--print-address")});
    if (!FDaemon.waitForStarted(static_cast<int>(kStartTimeout.count())))
        return QStringLiteral("dbus-daemon did not start: ") + FDaemon.errorString();

    const QDeadlineTimer deadline(kStartTimeout);
    // --print-address writes the address as one line; waiting stops once a whole line has arrived,
    // the timeout has passed or the daemon has exited.
    while (!FDaemon.canReadLine() && !deadline.hasExpired() && FDaemon.state() == QProcess::Running)
        FDaemon.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    // Empty when the daemon exited or timed out before printing; its stderr then says why.
    if (FAddress.isEmpty()) {
        const QString complaint = QString::fromLocal8Bit(FDaemon.readAllStandardError());
        Stop();
        return QStringLiteral("dbus-daemon printed no address: ") + complaint;
    }
    return {};
}

void TPrivateBus::Stop()
{
    // Connections are dropped by name before the daemon goes, and the list is cleared so a later
    // Stop does not disconnect them again.
    for (const QString &name : std::as_const(FConnections))
        QDBusConnection::disconnectFromBus(name);
    FConnections.clear();
    if (FDaemon.state() != QProcess::NotRunning) {
        FDaemon.kill();
        FDaemon.waitForFinished();
    }
    FAddress.clear();
}

QDBusConnection TPrivateBus::Connect(const QString &name)
{
    // The name is recorded even if connecting fails, so Stop disconnects it anyway.
    FConnections.append(name);
    return QDBusConnection::connectToBus(FAddress, name);
}
