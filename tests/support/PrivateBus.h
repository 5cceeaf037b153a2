#pragma once
// A throw-away dbus-daemon listening in a temporary directory, so no test ever talks to
// the machine's own buses. Its configuration is given as text, with %1 standing for that
// directory. The daemon dies with the test, even if the test crashes.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>

class TPrivateBus
{
public:
    static constexpr std::chrono::milliseconds kStartTimeout = std::chrono::seconds(5);

    explicit TPrivateBus(const char *configTemplate) : FConfigTemplate(configTemplate) {}
    TPrivateBus(const TPrivateBus &) = delete;
    TPrivateBus &operator=(const TPrivateBus &) = delete;
    ~TPrivateBus();

    // Empty on success, else why the daemon did not come up.
    QString Start();
    void Stop();

    const QString &Address() const noexcept { return FAddress; }
    // Every connection made here is closed again by Stop().
    QDBusConnection Connect(const QString &name);

private:
    const char *FConfigTemplate;
    QTemporaryDir FDir;
    QProcess FDaemon;
    QString FAddress;
    QStringList FConnections;
};
