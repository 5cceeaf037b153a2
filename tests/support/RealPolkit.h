#pragma once
// The real polkitd (Debian's polkitd package, with its installed rules and actions), run on
// the system bus at its standard path. Start() proves from /proc/PID/status that it cannot
// hold CAP_SYS_TIME before anyone may ask it anything.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <chrono>

class TRealPolkit
{
public:
    static constexpr std::chrono::milliseconds kStartTimeout = std::chrono::seconds(10);
    static inline const QString kService = QStringLiteral("org.freedesktop.PolicyKit1");

    TRealPolkit() = default;
    TRealPolkit(const TRealPolkit &) = delete;
    TRealPolkit &operator=(const TRealPolkit &) = delete;
    ~TRealPolkit();

    // The installed daemon, or empty.
    static QString Program();

    // `bus` is a connection to the bus at the standard path. Empty on success, else why not.
    QString Start(const QDBusConnection &bus);
    void Stop();
    QString Log();

private:
    QProcess FProcess;
    QString FLog;
};
