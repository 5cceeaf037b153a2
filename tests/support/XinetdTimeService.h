#pragma once
// xinetd's own RFC 868 time service on a loopback port, run in the foreground
// as the current user for the lifetime of this object.

#include <QString>
#include <QTemporaryDir>
#include <memory>

class QProcess;

class TXinetdTimeService
{
public:
    TXinetdTimeService();
    ~TXinetdTimeService();
    TXinetdTimeService(const TXinetdTimeService &) = delete;
    TXinetdTimeService &operator=(const TXinetdTimeService &) = delete;

    // Empty when xinetd is not installed.
    static QString Executable();

    // Starts xinetd and waits until the port accepts; false with ErrorString() set.
    bool Start();
    quint16 Port() const noexcept { return FPort; }
    QString ErrorString() const { return FError; }

private:
    QString Log() const;

    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProcess;
    quint16 FPort = 0;
    QString FError;
};
