#pragma once
// A throw-away bus daemon of the system type, under the installed system bus policies
// (/usr/share/dbus-1/system.d, /etc/dbus-1/system.d), so the real system services accept
// it as their bus and obey the same rules as on the machine's own. It activates nothing.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>

class TPrivateSystemBus
{
public:
    static constexpr std::chrono::milliseconds kStartTimeout = std::chrono::seconds(5);

    TPrivateSystemBus() = default;
    TPrivateSystemBus(const TPrivateSystemBus &) = delete;
    TPrivateSystemBus &operator=(const TPrivateSystemBus &) = delete;
    ~TPrivateSystemBus();

    // Empty on success, else why the daemon did not come up.
    QString Start();
    void Stop();

    const QString &Address() const noexcept { return FAddress; }

private:
    QTemporaryDir FDir;
    QProcess FDaemon;
    QString FAddress;
};
