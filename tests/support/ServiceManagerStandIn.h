#pragma once
// Stands in for the service manager (org.freedesktop.systemd1) as far as
// systemd-timedated asks it: before a SetTime it reads every property of each NTP unit
// (org.freedesktop.DBus.Properties.GetAll on /org/freedesktop/systemd1/unit/<unit>) and
// refuses while one is active or activating. It answers for whatever unit it is asked
// about; which ones those are is timedated's choice, from its ntp-units.d lists.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>

class TServiceManagerStandIn : public QDBusVirtualObject
{
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.systemd1");
    static inline const QString kUnitPath = QStringLiteral("/org/freedesktop/systemd1/unit");

    bool NtpUnitActive = true; // automatic time sync on, as on every desktop by default
    QStringList AskedUnits;    // object paths asked about, in order

    // The object path the service manager gives a unit: "chrony.service" is
    // .../unit/chrony_2eservice.
    static QString UnitPath(const QString &unit);

    // Owns the service name and answers for every unit on the given connection.
    bool Publish(QDBusConnection bus);

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;
};
