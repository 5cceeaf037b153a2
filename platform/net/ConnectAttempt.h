#pragma once
// One connection attempt to one address: a single connect() on a descriptor of its own.
// The socket layer, when a connection is reset during its handshake, calls connect()
// again on the same descriptor and so opens a new connection each time, thousands in a
// second against a server that resets them all. Here a failure ends the attempt, and
// only a connected descriptor is handed to a QTcpSocket.

#include "SocketCalls.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTcpSocket;
class QTimer;

class TConnectAttempt : public QObject
{
    Q_OBJECT

public:
    using TState = socketcalls::TProgress;
    using TFailure = socketcalls::TFailure;

    // Starts connecting at once; a failure the system reports at once is Failed already.
    TConnectAttempt(const QHostAddress &address, quint16 port, QObject *parent = nullptr);
    ~TConnectAttempt() override;
    TConnectAttempt(const TConnectAttempt &) = delete;
    TConnectAttempt &operator=(const TConnectAttempt &) = delete;

    TState State() const noexcept { return FState; }
    TFailure Failure() const noexcept { return FFailure; }
    // The system's own (English) words for the failure, for the log.
    QString FailureText() const { return FFailureText; }

    // Once Connected: a socket that owns the connection from now on; null if the socket
    // layer would not take it (then the attempt has Failed).
    QTcpSocket *TakeSocket(QObject *parent);

signals:
    // The attempt has left Connecting.
    void Settled();

private:
    void Check();
    void Fail(int error);
    void StopWatching() noexcept;
    void CloseDescriptor() noexcept;

    socketcalls::TDescriptor FDescriptor = socketcalls::kNoDescriptor;
    QSocketNotifier *FNotifier = nullptr;
    QTimer *FRecheck = nullptr;
    TState FState = TState::Connecting;
    TFailure FFailure = TFailure::None;
    QString FFailureText;
};
