#include "ConnectAttempt.h"

#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TConnectAttempt::TFailure FailureOf(int error) noexcept
{
    using F = TConnectAttempt::TFailure;
    switch (error) {
    case ECONNREFUSED:
        return F::Refused;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
        return F::Reset;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return F::Unreachable;
    case EACCES:
    case EPERM:
        return F::NotPermitted;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case EADDRNOTAVAIL:
        return F::UnsupportedAddress;
    default:
        return F::Other;
    }
}

// Fills storage with address:port; the length, or 0 for an address of no IP family.
socklen_t SocketAddress(const QHostAddress &address, quint16 port, sockaddr_storage &storage)
{
    storage = {};
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4 && address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto &in = reinterpret_cast<sockaddr_in &>(storage);
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        in.sin_addr.s_addr = htonl(v4);
        return sizeof in;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return 0;
    auto &in6 = reinterpret_cast<sockaddr_in6 &>(storage);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6.sin6_addr, &bytes, sizeof bytes);
    const QString scope = address.scopeId();
    if (!scope.isEmpty()) {
        bool numeric = false;
        const uint index = scope.toUInt(&numeric);
        in6.sin6_scope_id =
            numeric ? index : uint(QNetworkInterface::interfaceIndexFromName(scope));
    }
    return sizeof in6;
}

} // namespace

TConnectAttempt::TConnectAttempt(const QHostAddress &address, quint16 port, QObject *parent)
    : QObject(parent)
{
    sockaddr_storage storage;
    const socklen_t length = SocketAddress(address, port, storage);
    if (length == 0) {
        Fail(EAFNOSUPPORT);
        return;
    }
    FDescriptor = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FDescriptor < 0) {
        Fail(errno);
        return;
    }
    int result;
    do
        result = ::connect(FDescriptor, reinterpret_cast<const sockaddr *>(&storage), length);
    while (result < 0 && errno == EINTR);
    if (result == 0) {
        FState = TState::Connected;
        return;
    }
    if (errno != EINPROGRESS) {
        Fail(errno);
        return;
    }
    FNotifier = new QSocketNotifier(FDescriptor, QSocketNotifier::Write, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TConnectAttempt::Check);
}

TConnectAttempt::~TConnectAttempt()
{
    CloseDescriptor();
}

QTcpSocket *TConnectAttempt::TakeSocket(QObject *parent)
{
    if (FState != TState::Connected)
        return nullptr;
    auto *socket = new QTcpSocket(parent);
    // A time query talks to the server itself, never through a web proxy.
    socket->setProxy(QNetworkProxy::NoProxy);
    if (!socket->setSocketDescriptor(FDescriptor, QAbstractSocket::ConnectedState)) {
        delete socket;
        Fail(EBADF);
        return nullptr;
    }
    FDescriptor = -1; // the socket's now
    return socket;
}

void TConnectAttempt::Check()
{
    if (FState != TState::Connecting)
        return;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(FDescriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error == EINPROGRESS || error == EALREADY)
        return;
    if (error == 0) {
        // Writable with no error pending can still be a connection already gone.
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        if (::getpeername(FDescriptor, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
            error = errno == ENOTCONN ? ECONNRESET : errno;
    }
    if (error != 0) {
        Fail(error);
    } else {
        FState = TState::Connected;
        FNotifier->setEnabled(false);
    }
    emit Settled();
}

void TConnectAttempt::Fail(int error)
{
    FState = TState::Failed;
    FFailure = FailureOf(error);
    FFailureText = QString::fromLocal8Bit(std::strerror(error));
    if (FNotifier)
        FNotifier->setEnabled(false);
    CloseDescriptor();
}

void TConnectAttempt::CloseDescriptor() noexcept
{
    if (FNotifier)
        FNotifier->setEnabled(false);
    if (FDescriptor >= 0)
        ::close(FDescriptor);
    FDescriptor = -1;
}
