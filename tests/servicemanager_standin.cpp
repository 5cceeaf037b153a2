// The tests' stand-in service manager as a program of its own, for running the real
// systemd-timedated by hand (screenshots, trying out a refusal) on a private system bus:
//   DBUS_SYSTEM_BUS_ADDRESS=unix:path=... servicemanager_standin [active|inactive]
// It says whether the NTP unit is active until it is killed. timedated asks only about
// the units its ntp-units.d lists name (none without a time service installed), or those
// in SYSTEMD_TIMEDATED_NTP_SERVICES=systemd-timesyncd.service when that is set.

#include "ServiceManagerStandIn.h"

#include <QCoreApplication>
#include <QDBusError>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    if (address.isEmpty()) {
        std::fputs("DBUS_SYSTEM_BUS_ADDRESS must name the private bus\n", stderr);
        return 2;
    }

    TServiceManagerStandIn standIn;
    standIn.NtpUnitActive = application.arguments().value(1) != QLatin1String("inactive");
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("standin"));
    if (!bus.isConnected() || !standIn.Publish(bus)) {
        std::fprintf(stderr, "cannot serve %s: %s\n", qPrintable(TServiceManagerStandIn::kService),
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    return QCoreApplication::exec();
}
