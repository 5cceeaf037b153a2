#include "PrivateSystemBus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <signal.h>
#include <sys/prctl.h>

namespace {

// The default policy of Debian's system.conf, without its user, pid file, syslog and
// service activation.
constexpr char kConfig[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <policy user="root">
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Monitoring"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
  <includedir>/etc/dbus-1/system.d</includedir>
</busconfig>
)";

} // namespace

TPrivateSystemBus::~TPrivateSystemBus()
{
    Stop();
}

QString TPrivateSystemBus::Start()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return QStringLiteral("dbus-daemon not found");
    if (!FDir.isValid())
        return QStringLiteral("no temporary directory");

    const QString config = FDir.filePath(QStringLiteral("system.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + config;
    file.write(QString::fromLatin1(kConfig).arg(FDir.path()).toUtf8());
    file.close();

    // The daemon dies with the test even if the test crashes.
    FDaemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    FDaemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--nosyslog"), QStringLiteral("--print-address")});
    if (!FDaemon.waitForStarted(static_cast<int>(kStartTimeout.count())))
        return QStringLiteral("dbus-daemon did not start: ") + FDaemon.errorString();

    const QDeadlineTimer deadline(kStartTimeout);
    while (!FDaemon.canReadLine() && !deadline.hasExpired() && FDaemon.state() == QProcess::Running)
        FDaemon.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    if (FAddress.isEmpty()) {
        const QString complaint = QString::fromLocal8Bit(FDaemon.readAllStandardError());
        Stop();
        return QStringLiteral("dbus-daemon printed no address: ") + complaint;
    }
    return {};
}

void TPrivateSystemBus::Stop()
{
    if (FDaemon.state() != QProcess::NotRunning) {
        FDaemon.kill();
        FDaemon.waitForFinished();
    }
    FAddress.clear();
}
