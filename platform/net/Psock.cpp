#include "Psock.h"

#include "Addresses.h"
#include "HostText.h"
#include "NetLog.h"
#include "SockCauses.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <system_error>
#include <vector>

namespace {

// RFC 6761: "localhost" names are the machine itself, ".invalid" names never exist;
// neither needs, nor should reach, the resolver.
bool IsUnder(const QString &name, QLatin1StringView domain)
{
    QString lower = name.toLower();
    if (lower.endsWith(u'.'))
        lower.chop(1);
    return lower == domain || lower.endsWith(u'.' + domain);
}

QString ConnectFailure(const QString &server, const QTcpSocket &socket)
{
    // The system's wording helps whoever reads the log, not the sentence the user sees.
    qCInfo(lcNet).noquote() << "connect to" << server << "failed:" << socket.errorString();
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return sockcause::Refused(server);
    case QAbstractSocket::NetworkError:
        return sockcause::Unreachable(server);
    case QAbstractSocket::SocketAccessError:
        return sockcause::NotPermitted(server);
    case QAbstractSocket::UnsupportedSocketOperationError:
        return sockcause::UnsupportedAddress(server);
    default:
        return sockcause::CannotConnect(server);
    }
}

} // namespace

TPowersock::TPowersock(QObject *owner) : QObject(owner), FTimer(new QTimer(this))
{
    FTimer->setSingleShot(true);
    FTimer->setTimerType(Qt::PreciseTimer);
    connect(FTimer, &QTimer::timeout, this, &TPowersock::LoopTimedOut);
}

TPowersock::~TPowersock() = default;

void TPowersock::Disconnect()
{
    if (FBusy)
        return;
    DropConnection();
    FAnnounced = false;
    emit OnDisconnect(this);
}

TPowersock::TQueryScope::TQueryScope(TPowersock &sock) : FSock(sock)
{
    if (FSock.FBusy)
        FSock.Fail(sockcause::StillRunning(FSock.Host));
    FSock.FBusy = true;
    FSock.FAborted = false;
}

TPowersock::TQueryScope::~TQueryScope()
{
    FSock.FBusy = false;
}

void TPowersock::Open()
{
    const THostTarget target = ParseHost(Host, Port);
    FServer = target.Server();
    ConnectTo(target.Name.isEmpty() ? QList<QHostAddress>{target.Address} : Resolve(target.Name),
              target.Port);
}

QByteArray TPowersock::ReadExactly(qsizetype count)
{
    WaitUntil(
        [this, count] {
            return FSocket->bytesAvailable() >= count ||
                   FSocket->state() != QAbstractSocket::ConnectedState;
        },
        QDeadlineTimer(std::max(TimeOut, 0)), sockcause::AnswerTimedOut(FServer, TimeOut));
    const qint64 got = FSocket->bytesAvailable();
    if (got < count)
        Fail(FResetWatch.PeerReset() ? sockcause::Reset(FServer)
                                     : sockcause::ShortAnswer(FServer, got, count));
    return FSocket->read(count);
}

void TPowersock::Close()
{
    DropConnection();
    if (FAnnounced) {
        FAnnounced = false;
        emit OnDisconnect(this);
    }
}

QList<QHostAddress> TPowersock::Resolve(const QString &name)
{
    if (IsUnder(name, QLatin1StringView("localhost")))
        return {QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHost)};
    if (IsUnder(name, QLatin1StringView("invalid")))
        Fail(sockcause::CannotResolve(name));
    const QString ace = QUrl::toAce(name);
    if (ace.isEmpty())
        Fail(sockcause::BadName(name));

    FLookedUp = false;
    FLookupResult.clear();
    try {
        FLookup = std::make_unique<TLookup>(Resolver, ace, this,
                                            [this](const QList<QHostAddress> &addresses) {
                                                FLookedUp = true;
                                                FLookupResult = addresses;
                                                Wake();
                                            });
    } catch (const std::system_error &) {
        Fail(sockcause::CannotResolve(name)); // no thread to look it up on
    }
    // Also on a time-out: the thread cannot be stopped, but its answer is dropped.
    const auto abandon = qScopeGuard([this] { FLookup.reset(); });
    WaitUntil([this] { return FLookedUp; }, QDeadlineTimer(std::max(TimeOut, 0)),
              sockcause::LookupTimedOut(name, TimeOut));

    QList<QHostAddress> addresses = FLookupResult;
    if (addresses.isEmpty())
        Fail(sockcause::CannotResolve(name));
    addresses.removeIf(IsUnspecified);
    if (addresses.isEmpty())
        Fail(sockcause::OnlyUnspecified(name));
    return addresses;
}

void TPowersock::ConnectTo(const QList<QHostAddress> &addresses, quint16 port)
{
    const QList<QHostAddress> order = AttemptOrder(addresses);
    // One bound for all attempts together, counted from the first.
    const QDeadlineTimer deadline(std::max(TimeOut, 0));
    QDeadlineTimer nextAttempt; // expired: the next attempt may start now
    qsizetype next = 0;
    std::vector<QTcpSocket *> attempts;
    const auto dropAttempts = [&attempts] {
        for (QTcpSocket *&attempt : attempts)
            DropSocket(attempt);
        attempts.clear();
    };
    const auto cleanup = qScopeGuard(dropAttempts);
    QString lastFailure = sockcause::CannotResolve(FServer); // no address at all

    for (;;) {
        const auto won = std::find_if(attempts.begin(), attempts.end(), [](QTcpSocket *attempt) {
            return attempt->state() == QAbstractSocket::ConnectedState;
        });
        if (won != attempts.end()) {
            FSocket = *won;
            attempts.erase(won);
            dropAttempts();
            FResetWatch.Watch(FSocket->socketDescriptor());
            FAnnounced = true;
            emit OnConnect(this);
            return;
        }
        // A failed attempt makes way for the next one at once.
        for (auto it = attempts.begin(); it != attempts.end();) {
            if ((*it)->state() != QAbstractSocket::UnconnectedState) {
                ++it;
                continue;
            }
            lastFailure = ConnectFailure(FServer, **it);
            nextAttempt = QDeadlineTimer();
            DropSocket(*it);
            it = attempts.erase(it);
        }
        if (next < order.size() && (attempts.empty() || nextAttempt.hasExpired())) {
            QTcpSocket *attempt = NewSocket();
            attempts.push_back(attempt);
            nextAttempt = QDeadlineTimer(kAttemptDelayMs);
            attempt->connectToHost(order.at(next++), port);
            continue; // it may have failed already
        }
        if (attempts.empty())
            Fail(lastFailure);
        if (deadline.hasExpired())
            Fail(sockcause::ConnectTimedOut(FServer, TimeOut));

        qint64 wait = deadline.remainingTime();
        if (next < order.size())
            wait = std::min(wait, nextAttempt.remainingTime());
        if (wait > 0 && EnterLoop(wait) == TWakeReason::Interrupted)
            Fail(sockcause::Interrupted(FServer));
    }
}

void TPowersock::WaitUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline,
                           const QString &timedOut)
{
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        const TWakeReason reason = left > 0 ? EnterLoop(left) : TWakeReason::TimedOut;
        if (reason == TWakeReason::Interrupted)
            Fail(sockcause::Interrupted(FServer));
        if (reason == TWakeReason::TimedOut && !done())
            Fail(timedOut);
    }
}

TPowersock::TWakeReason TPowersock::EnterLoop(qint64 ms)
{
    if (FLoop)
        Fail(sockcause::StillRunning(FServer));

    QEventLoop loop;
    FLoop = &loop;
    FWoken = false;
    FTimedOut = false;
    const auto reset = qScopeGuard([this] {
        FTimer->stop();
        FLoop = nullptr;
    });
    if (FAborted)
        return TWakeReason::Interrupted;
    FTimer->start(static_cast<int>(ms));
    loop.exec();

    if (FAborted)
        return TWakeReason::Interrupted;
    if (FTimedOut)
        return TWakeReason::TimedOut;
    // exec() also returns, at once, when the application is quitting.
    return FWoken ? TWakeReason::Woken : TWakeReason::Interrupted;
}

QTcpSocket *TPowersock::NewSocket()
{
    auto *socket = new QTcpSocket(this);
    // A time query talks to the server itself, never through a web proxy.
    socket->setProxy(QNetworkProxy::NoProxy);
    connect(socket, &QAbstractSocket::stateChanged, this, &TPowersock::Wake);
    connect(socket, &QIODevice::readyRead, this, &TPowersock::Wake);
    connect(socket, &QAbstractSocket::errorOccurred, this, &TPowersock::Wake);
    return socket;
}

// Only ever called once a nested loop has returned, never from the socket's own signal.
void TPowersock::DropSocket(QTcpSocket *&socket)
{
    if (!socket)
        return;
    socket->disconnect();
    socket->abort();
    delete socket;
    socket = nullptr;
}

void TPowersock::DropConnection()
{
    DropSocket(FSocket);
    FResetWatch.Release();
}

void TPowersock::Fail(const QString &cause)
{
    qCInfo(lcNet).noquote() << cause;
    throw ESockError(cause);
}

void TPowersock::Abort()
{
    if (!FBusy)
        return;
    FAborted = true;
    if (FLoop)
        FLoop->quit();
}

void TPowersock::Wake()
{
    if (!FLoop)
        return;
    FWoken = true;
    FLoop->quit();
}

void TPowersock::LoopTimedOut()
{
    if (!FLoop)
        return;
    FTimedOut = true;
    FLoop->quit();
}
