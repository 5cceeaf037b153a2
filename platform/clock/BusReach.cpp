#include "BusReach.h"

#include "BoundedWait.h"
#include "ClockCauses.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QLocalSocket>
#include <optional>
#include <unistd.h>

namespace {

// Used when DBUS_SYSTEM_BUS_ADDRESS is not set, as by libdbus and sd-bus.
const QString kDefaultSystemBus = QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");

struct TUnixSocket
{
    QString Name;
    bool Abstract = false;
};

// The first unix socket among the ';'-separated entries of a D-Bus address; values are
// %-escaped.
std::optional<TUnixSocket> UnixSocketOf(const QString &address)
{
    for (const QString &entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!entry.startsWith(QLatin1String("unix:")))
            continue;
        for (const QString &pair : entry.mid(5).split(QLatin1Char(','))) {
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            const QString key = pair.left(equals);
            const QString value =
                QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(equals + 1).toUtf8()));
            if (equals > 0 && key == QLatin1String("path"))
                return TUnixSocket{value, false};
            if (equals > 0 && key == QLatin1String("abstract"))
                return TUnixSocket{value, true};
        }
    }
    return std::nullopt;
}

// A NUL byte, then SASL EXTERNAL with our uid in hex-encoded decimal; any answer line
// (OK or REJECTED) shows the daemon is serving connections.
QByteArray AuthRequest()
{
    return QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(getuid()).toHex() + "\r\n";
}

TClockResult ProbeDaemon(const TUnixSocket &target, std::chrono::milliseconds bound,
                         TBoundedWait &wait)
{
    QLocalSocket socket;
    if (target.Abstract)
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    QByteArray answer;
    QString failure;
    bool ended = false;
    QObject::connect(&socket, &QLocalSocket::connected, &wait,
                     [&] { socket.write(AuthRequest()); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &wait, [&] {
        answer += socket.readAll();
        if (answer.contains("\r\n")) {
            ended = true;
            wait.Finish();
        }
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &wait, [&] {
        failure = socket.errorString();
        ended = true;
        wait.Finish();
    });
    socket.connectToServer(target.Name);

    const TBoundedWait::TEnd end = wait.EnterUntil([&] { return ended; }, QDeadlineTimer(bound));
    socket.disconnect();
    socket.abort();
    const QString where = QStringLiteral("bus daemon at ") + target.Name;
    switch (end) {
    case TBoundedWait::TEnd::TimedOut:
        return TClockResult::Failure(clockcause::BusSilent(bound),
                                     where + QStringLiteral(" silent"));
    case TBoundedWait::TEnd::Abandoned:
    case TBoundedWait::TEnd::Quitting:
    case TBoundedWait::TEnd::Refused:
        return TClockResult::Failure(clockcause::Abandoned(), where + QStringLiteral(" abandoned"));
    case TBoundedWait::TEnd::Finished:
        break;
    }
    if (!answer.contains("\r\n"))
        return TClockResult::Failure(clockcause::NoBus(),
                                     where + QStringLiteral(": ") +
                                         (failure.isEmpty() ? QStringLiteral("closed") : failure));
    return TClockResult::Success();
}

} // namespace

QString SystemBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? kDefaultSystemBus : address;
}

TClockResult ReachBus(const QString &address, const QString &connectionName,
                      std::chrono::milliseconds bound, TBoundedWait &wait)
{
    const std::optional<TUnixSocket> target = UnixSocketOf(address);
    if (!target)
        return TClockResult::Failure(clockcause::NoBus(),
                                     QStringLiteral("no unix socket in bus address ") + address);
    if (TClockResult probe = ProbeDaemon(*target, bound, wait); !probe.Ok)
        return probe;
    const QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
    if (!bus.isConnected()) {
        const QDBusError error = bus.lastError();
        QDBusConnection::disconnectFromBus(connectionName);
        return TClockResult::Failure(clockcause::NoBus(),
                                     QStringLiteral("bus at %1 refused the connection: %2 %3")
                                         .arg(address, error.name(), error.message()));
    }
    return TClockResult::Success();
}
