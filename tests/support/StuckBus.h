#pragma once
// A message bus daemon that has hung: a unix socket that takes connections (the kernel
// queues them) and never answers a byte.

#include <QString>
#include <QTemporaryDir>

class TStuckBus
{
public:
    TStuckBus();
    ~TStuckBus();
    TStuckBus(const TStuckBus &) = delete;
    TStuckBus &operator=(const TStuckBus &) = delete;

    bool IsListening() const noexcept { return FSocket >= 0; }
    // A D-Bus address for DBUS_SYSTEM_BUS_ADDRESS.
    QString Address() const;

private:
    QTemporaryDir FDir;
    QString FPath;
    int FSocket = -1;
};
