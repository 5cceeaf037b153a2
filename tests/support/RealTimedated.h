#pragma once
// The real systemd-timedated, run directly on a private bus without CAP_SYS_TIME. Start()
// proves from /proc/PID/status that the right is gone from the process that owns the
// service name before anyone may send it anything. timedated leaves by itself after 30 s
// without requests, so tests start it afresh each time.
// Which NTP units it asks the service manager about comes from ntp-units.d lists, which
// only a time service's package installs; Start() gives it the list instead, whatever
// this machine has installed.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>

class TRealTimedated
{
public:
    static constexpr std::chrono::milliseconds kStartTimeout = std::chrono::seconds(5);
    static inline const QString kService = QStringLiteral("org.freedesktop.timedate1");
    static inline const QString kTimesyncdUnit = QStringLiteral("systemd-timesyncd.service");
    static inline const QString kChronyUnit = QStringLiteral("chrony.service");

    TRealTimedated() = default;
    TRealTimedated(const TRealTimedated &) = delete;
    TRealTimedated &operator=(const TRealTimedated &) = delete;
    ~TRealTimedated();

    // The installed program, or empty.
    static QString Program();

    // Starts timedated on the bus at `address`; `bus` is a connection to the same bus,
    // used to see it take its name. `ntpUnits` are the NTP units it knows (none: no time
    // service installed). Empty on success, else why it cannot be used.
    QString Start(const QString &address, const QDBusConnection &bus,
                  const QStringList &ntpUnits = {kTimesyncdUnit});
    void Stop();
    QString Log(); // what timedated wrote so far

private:
    QProcess FProcess;
    QString FLog;
};
