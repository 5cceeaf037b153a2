/*
 * Answers Properties.GetAll on any object under the unit path with a fixed unit state, loaded and
 * either active and enabled or inactive and disabled according to NtpUnitActive, and records each
 * path asked about in AskedUnits. Publish registers the virtual object before taking the service
 * name. Every other message is left unhandled.
 */
#include "ServiceManagerStandIn.h"

#include <QDBusMessage>
#include <QVariantMap>

// Each UTF-8 byte is checked separately; for example "chrony.service" becomes chrony_2eservice, an
// underscore becomes _5f and a leading "0" becomes _30.
QString TServiceManagerStandIn::UnitPath(const QString &unit)
{
    // Bus paths allow [A-Za-z0-9_]; anything else, and a leading digit, becomes _xx.
    QString path = kUnitPath + u'/';
    const QByteArray name = unit.toUtf8();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9' && i > 0);
        path += plain ? QString(QLatin1Char(c))
                      : QStringLiteral("_%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    }
    return path;
}

bool TServiceManagerStandIn::Publish(QDBusConnection bus)
{
    // The name is taken only when the object was registered, so the service never appears without
    // anything answering.
    return bus.registerVirtualObject(kUnitPath, this, QDBusConnection::SubPath) &&
           bus.registerService(kService);
}

bool TServiceManagerStandIn::handleMessage(const QDBusMessage &message,
                                           const QDBusConnection &connection)
{
    // Returning false leaves the message unhandled, so the connection deals with it as for any
    // unknown call.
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
    // The reply carries the map as its single argument.
    return connection.send(message.createReply(QVariant::fromValue(unit)));
}

// Gives no introspection data for any path.
QString TServiceManagerStandIn::introspect(const QString &) const
{
    return {};
}
