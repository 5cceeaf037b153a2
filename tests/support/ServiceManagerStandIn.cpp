#include "ServiceManagerStandIn.h"

#include <QDBusMessage>
#include <QVariantMap>

bool TServiceManagerStandIn::Publish(QDBusConnection bus)
{
    return bus.registerVirtualObject(kUnitPath, this, QDBusConnection::SubPath) &&
           bus.registerService(kService);
}

bool TServiceManagerStandIn::handleMessage(const QDBusMessage &message,
                                           const QDBusConnection &connection)
{
    if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
        message.member() != QLatin1String("GetAll"))
        return false;

    AskedUnits.append(message.path());
    const QVariantMap unit{
        {QStringLiteral("LoadState"), QStringLiteral("loaded")},
        {QStringLiteral("ActiveState"),
         NtpUnitActive ? QStringLiteral("active") : QStringLiteral("inactive")},
        {QStringLiteral("UnitFileState"),
         NtpUnitActive ? QStringLiteral("enabled") : QStringLiteral("disabled")},
    };
    return connection.send(message.createReply(QVariant::fromValue(unit)));
}

QString TServiceManagerStandIn::introspect(const QString &) const
{
    return {};
}
