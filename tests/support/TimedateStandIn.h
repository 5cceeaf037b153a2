#pragma once
// Test doubles for the D-Bus clock backend: a private dbus-daemon, so no test
// ever talks to the machine's real system bus, and a stand-in for
// org.freedesktop.timedate1 that records SetTime calls instead of setting
// anything. It refuses as systemd-timedated does: times at or before
// 1970-01-01 and any time while its NTP property is on.

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>

class TTimedateStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.timedate1")
    Q_PROPERTY(bool NTP MEMBER Ntp)
    Q_PROPERTY(bool CanNTP MEMBER CanNtp)

public:
    struct TCall
    {
        qlonglong UsecUtc;
        bool Relative;
        bool Interactive;
        bool InteractiveAuthorizationAllowed; // the message header flag polkit looks at
    };

    static inline const QString kService = QStringLiteral("org.freedesktop.timedate1");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/timedate1");

    QList<TCall> Calls;
    QString ErrorName;   // answer every call with this error when set
    bool Silent = false; // never answer, as while polkit waits for a password
    bool Ntp = false;    // automatic time sync on: manual setting refused
    bool CanNtp = true;

    // Owns the service name and exports the object on the given connection.
    bool Publish(QDBusConnection bus);
    void Reset();

public slots:
    void SetTime(qlonglong usecUtc, bool relative, bool interactive);

private:
    QList<QDBusMessage> FUnanswered;
};

// A private bus for the stand-in: anyone may own any name on it.
class TTimedateTestBus : public TPrivateBus
{
public:
    TTimedateTestBus();
};
