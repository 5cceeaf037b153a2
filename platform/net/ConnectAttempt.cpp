/*
 * Runs one nonblocking connect through socketcalls and hands only a connected descriptor to a
 * QTcpSocket. The constructor starts the attempt and watches for writability, with a recheck timer
 * when socketcalls sets an interval. Check moves the attempt from Connecting to Connected or
 * Failed and emits Settled. Fail and the destructor close the descriptor unless TakeSocket has
 * passed it on.
 */
#include "ConnectAttempt.h"

#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

TConnectAttempt::TConnectAttempt(const QHostAddress &address, quint16 port, QObject *parent)
    : QObject(parent)
{
    const socketcalls::TStarted started = socketcalls::StartConnect(address, port);
    FDescriptor = started.Descriptor;
    FState = started.Progress;
    // A failure at construction emits no Settled: callers must read State() after constructing the
    // attempt.
    if (FState == TState::Failed) {
        Fail(started.Error);
        return;
    }
    if (FState == TState::Connecting) {
        FNotifier = new QSocketNotifier(FDescriptor, QSocketNotifier::Write, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TConnectAttempt::Check);
        // With a zero recheck interval, the write notifier is the only thing that triggers Check.
        if (socketcalls::kRecheckInterval.count() > 0) {
            FRecheck = new QTimer(this);
            FRecheck->setInterval(socketcalls::kRecheckInterval);
            connect(FRecheck, &QTimer::timeout, this, &TConnectAttempt::Check);
            FRecheck->start();
        }
    }
}

TConnectAttempt::~TConnectAttempt()
{
    CloseDescriptor();
}

QTcpSocket *TConnectAttempt::TakeSocket(QObject *parent)
{
    if (FState != TState::Connected)
        return nullptr;
    // The socket layer watches the descriptor itself from now on.
    delete FNotifier;
    FNotifier = nullptr;
    auto *socket = new QTcpSocket(parent);
    // A time query talks to the server itself, never through a web proxy.
    socket->setProxy(QNetworkProxy::NoProxy);
    // When the socket refuses the descriptor, the attempt still holds it, so Fail closes it and
    // leaves the attempt Failed.
    if (!socket->setSocketDescriptor(FDescriptor, QAbstractSocket::ConnectedState)) {
        delete socket;
        Fail(socketcalls::BadDescriptorError());
        return nullptr;
    }
    FDescriptor = socketcalls::kNoDescriptor; // the socket's now
    return socket;
}

void TConnectAttempt::Check()
{
    // The notifier and the timer can both fire; once the attempt has left Connecting, later calls
    // return early, so Check emits Settled at most once.
    if (FState != TState::Connecting)
        return;
    int error = 0;
    const TState progress = socketcalls::Progress(FDescriptor, error);
    if (progress == TState::Connecting)
        return;
    if (progress == TState::Failed) {
        Fail(error);
    } else {
        FState = TState::Connected;
        StopWatching();
    }
    emit Settled();
}

void TConnectAttempt::Fail(int error)
{
    FState = TState::Failed;
    FFailure = socketcalls::FailureOf(error);
    FFailureText = socketcalls::ErrorText(error);
    CloseDescriptor();
}

void TConnectAttempt::StopWatching() noexcept
{
    if (FNotifier)
        FNotifier->setEnabled(false);
    if (FRecheck)
        FRecheck->stop();
}

void TConnectAttempt::CloseDescriptor() noexcept
{
    StopWatching();
    socketcalls::Close(FDescriptor);
    FDescriptor = socketcalls::kNoDescriptor;
}
