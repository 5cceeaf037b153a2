/*
 * Runs one blocking query at a time, each wait nested in FWait. A TQueryScope marks the object
 * busy. Open parses Host and resolves a name on a TLookup thread, except loopback names. It then
 * waits out the spacing since earlier visits to the same server and races connect attempts with
 * staggered starts under one shared bound. Lookup answers, settled attempts and socket signals all
 * wake FWait. Every failure passes through Fail, which logs it and throws ESockError. Close emits
 * OnDisconnect only after an OnConnect.
 */
#include "Psock.h"

#include "Addresses.h"
#include "BoundedWait.h"
#include "ConnectAttempt.h"
#include "NetLog.h"
#include "SockCauses.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTcpSocket>
#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace {

bool SameAddress(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

ESockError ConnectFailure(const QString &server, const TConnectAttempt &attempt)
{
    // The system's wording helps whoever reads the log, not the sentence the user sees.
    qCInfo(lcNet).noquote() << "connect to" << server << "failed:" << attempt.FailureText();
    using F = TConnectAttempt::TFailure;
    // Each attempt failure kind becomes the same-named TSockFailure; anything else becomes
    // CannotConnect.
    switch (attempt.Failure()) {
    case F::Refused:
        return SockFailure(TSockFailure::Refused, server);
    case F::Reset:
        return SockFailure(TSockFailure::Reset, server);
    case F::Unreachable:
        return SockFailure(TSockFailure::Unreachable, server);
    case F::NotPermitted:
        return SockFailure(TSockFailure::NotPermitted, server);
    case F::UnsupportedAddress:
        return SockFailure(TSockFailure::UnsupportedAddress, server);
    default:
        return SockFailure(TSockFailure::CannotConnect, server);
    }
}

// The error a wait fails the query with when it ended neither woken nor at its bound;
// none when it did.
std::optional<ESockError> CutShort(TBoundedWait::TEnd end, const QString &server)
{
    using E = TBoundedWait::TEnd;
    switch (end) {
    // Abandoned (from Abort) and Quitting count as interruptions; Finished and TimedOut are left
    // to the caller, which judges its own condition and bound.
    case E::Abandoned:
    case E::Quitting:
        return SockFailure(TSockFailure::Interrupted, server);
    case E::Refused:
        return SockFailure(TSockFailure::StillRunning, server);
    case E::Finished:
    case E::TimedOut:
        break;
    }
    return std::nullopt;
}

} // namespace

TPowersock::TPowersock(QObject *owner) : QObject(owner), FWait(std::make_unique<TBoundedWait>()) {}

TPowersock::~TPowersock() = default;

void TPowersock::Disconnect()
{
    // A query in progress keeps its socket. Unlike Close, this emits OnDisconnect even when no
    // connection was announced.
    if (FBusy)
        return;
    DropConnection();
    FAnnounced = false;
    emit OnDisconnect(this);
}

TPowersock::TQueryScope::TQueryScope(TPowersock &sock) : FSock(sock)
{
    // The throw comes from the constructor, so this scope's destructor never runs and the running
    // query's busy flag stays set.
    if (FSock.FBusy)
        FSock.Fail(SockFailure(TSockFailure::StillRunning, FSock.Host));
    FSock.FBusy = true;
    FSock.FWait->Reset();
}

TPowersock::TQueryScope::~TQueryScope()
{
    // The flag is cleared on every exit from the query, including a throw from Open or
    // ReadExactly.
    FSock.FBusy = false;
}

void TPowersock::Open()
{
    // ParseHost throws for unusable text before any lookup starts or any visit is recorded.
    const THostTarget target = ParseHost(Host, Port);
    FServer = target.Server();
    // For a literal address there is no name, so no lookup runs and the spacing rule compares
    // addresses only.
    const QString name = target.Name.isEmpty() ? QString() : ComparableName(target.Name);
    const QList<QHostAddress> addresses =
        target.Name.isEmpty() ? QList<QHostAddress>{target.Address} : Resolve(target);
    WaitForServerRule(name, addresses);
    ConnectTo(name, addresses, target.Port);
}

void TPowersock::WaitForServerRule(const QString &name, const QList<QHostAddress> &addresses)
{
    // A negative Spacing counts as zero. Visits whose spacing has passed are pruned first. For
    // example, with a spacing of 4000 ms and a matching visit begun 1500 ms ago, until lands 2500
    // ms from now.
    const auto spacing = std::max(Spacing, std::chrono::milliseconds::zero());
    const TClock::time_point now = TClock::now();
    std::erase_if(FVisits, [&](const TVisit &visit) { return visit.Began + spacing <= now; });
    TClock::time_point until = now;
    for (const TVisit &visit : FVisits) {
        // A visit matches on an equal name or on any equal address; until takes the latest end
        // among all matches.
        const bool sameServer =
            (!name.isEmpty() && visit.Name == name) ||
            std::any_of(addresses.begin(), addresses.end(), [&](const QHostAddress &address) {
                return SameAddress(address, visit.Address);
            });
        if (sameServer)
            until = std::max(until, visit.Began + spacing);
    }
    if (until <= now)
        return;

    // Rounded up, so a remaining 0.3 ms is announced as 1 ms rather than 0.
    emit OnWaitForServerRule(this, std::chrono::ceil<std::chrono::milliseconds>(until - now));
    // Emitted on every exit, including when WaitAtMost throws after Abort.
    const auto over = qScopeGuard([this] { emit OnServerRuleWaited(this); });
    // WaitAtMost can return early whenever FWait is woken, so the time left is recomputed on each
    // pass.
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TClock::now());
        if (left.count() <= 0)
            return;
        WaitAtMost(left);
    }
}

QByteArray TPowersock::ReadExactly(qsizetype count)
{
    WaitUntil(
        [this, count] {
            // The wait also ends when the socket leaves ConnectedState, since no further bytes can
            // arrive.
            return FSocket->bytesAvailable() >= count ||
                   FSocket->state() != QAbstractSocket::ConnectedState;
        },
        QDeadlineTimer(Bound()), SockFailure(TSockFailure::AnswerTimedOut, FServer, Bound()));
    const qint64 got = FSocket->bytesAvailable();
    // The reset watch tells a peer reset apart from an orderly close. For example, 2 of 4 bytes
    // followed by a FIN gives ShortAnswer with got 2 and count 4.
    if (got < count)
        Fail(FResetWatch.PeerReset() ? SockFailure(TSockFailure::Reset, FServer)
                                     : SockFailure(TSockFailure::ShortAnswer, FServer, got, count));
    // Only count bytes are read; any extra bytes stay buffered until the socket is dropped.
    return FSocket->read(count);
}

void TPowersock::Close()
{
    DropConnection();
    // A failed Open followed by Close emits nothing, because OnConnect never ran.
    if (FAnnounced) {
        FAnnounced = false;
        emit OnDisconnect(this);
    }
}

QList<QHostAddress> TPowersock::Resolve(const THostTarget &target)
{
    // Loopback names are answered without the resolver or a thread.
    if (target.Scope == TNameScope::Loopback)
        return LoopbackAddresses();
    const QString &name = target.Name;

    // Cleared before the new lookup, so a previous query's answer is never taken as this one's.
    FLookedUp = false;
    FLookupResult.clear();
    try {
        FLookup = std::make_unique<TLookup>(Resolver, target.AceName, this,
                                            [this](const QList<QHostAddress> &addresses) {
                                                FLookedUp = true;
                                                FLookupResult = addresses;
                                                FWait->Finish();
                                            });
    } catch (const std::system_error &) {
        // std::thread throws std::system_error when it cannot start a thread.
        Fail(SockFailure(TSockFailure::CannotResolve, name)); // no thread to look it up on
    }
    // Also on a time-out: the thread cannot be stopped, but its answer is dropped.
    const auto abandon = qScopeGuard([this] { FLookup.reset(); });
    // The callback runs on this object's thread, sets FLookedUp and wakes FWait, which re-checks
    // this predicate.
    WaitUntil([this] { return FLookedUp; }, QDeadlineTimer(Bound()),
              SockFailure(TSockFailure::LookupTimedOut, name, Bound()));

    QList<QHostAddress> addresses = FLookupResult;
    switch (KeepConnectable(addresses)) {
    // Fail always throws, so these cases never fall through.
    case TFound::Nothing:
        Fail(SockFailure(TSockFailure::CannotResolve, name));
    case TFound::OnlyUnspecified:
        Fail(SockFailure(TSockFailure::OnlyUnspecified, name));
    case TFound::Addresses:
        break;
    }
    return addresses;
}

void TPowersock::ConnectTo(const QString &name, const QList<QHostAddress> &addresses, quint16 port)
{
    const QList<QHostAddress> order = AttemptOrder(addresses);
    // One bound for all attempts together, counted from the first.
    const QDeadlineTimer deadline(Bound());
    QDeadlineTimer nextAttempt; // expired: the next attempt may start now
    qsizetype next = 0;
    // One attempt per address, each its own single connect().
    std::vector<std::unique_ptr<TConnectAttempt>> attempts;
    const auto cleanup = qScopeGuard([&attempts] { attempts.clear(); });
    ESockError lastFailure = SockFailure(TSockFailure::CannotResolve, FServer); // no address at all

    for (;;) {
        // If TakeSocket yields no socket, the loop goes on with the remaining attempts.
        const auto won = std::find_if(attempts.begin(), attempts.end(), [](const auto &attempt) {
            return attempt->State() == TConnectAttempt::TState::Connected;
        });
        if (won != attempts.end()) {
            QTcpSocket *socket = (*won)->TakeSocket(this);
            if (socket) {
                // Clearing the list drops every losing attempt.
                attempts.clear();
                FSocket = socket;
                // These three signals wake FWait, so ReadExactly re-checks its condition on new
                // bytes, a state change or an error.
                connect(FSocket, &QIODevice::readyRead, FWait.get(), &TBoundedWait::Finish);
                connect(FSocket, &QAbstractSocket::stateChanged, FWait.get(),
                        &TBoundedWait::Finish);
                connect(FSocket, &QAbstractSocket::errorOccurred, FWait.get(),
                        &TBoundedWait::Finish);
                // The watch is set up so that PeerReset can later read the TCP state after the
                // socket reports a close.
                FResetWatch.Watch(FSocket->socketDescriptor());
                FAnnounced = true;
                emit OnConnect(this);
                return;
            }
        }
        // A failed attempt makes way for the next one at once.
        for (auto it = attempts.begin(); it != attempts.end();) {
            if ((*it)->State() != TConnectAttempt::TState::Failed) {
                ++it;
                continue;
            }
            lastFailure = ConnectFailure(FServer, **it);
            nextAttempt = QDeadlineTimer();
            it = attempts.erase(it);
        }
        // A new attempt starts when none is running or kAttemptDelay has passed since the last
        // start. For example, if the first of three addresses stays silent, the second starts
        // after kAttemptDelay, unless the first fails sooner.
        if (next < order.size() && (attempts.empty() || nextAttempt.hasExpired())) {
            nextAttempt = QDeadlineTimer(kAttemptDelay);
            // Each address is recorded as a visit when its attempt starts, even one that later
            // fails, so the next query is spaced from it.
            FVisits.push_back({name, order.at(next), TClock::now()});
            auto attempt = std::make_unique<TConnectAttempt>(order.at(next++), port);
            connect(attempt.get(), &TConnectAttempt::Settled, FWait.get(), &TBoundedWait::Finish);
            attempts.push_back(std::move(attempt));
            continue; // it may have failed already
        }
        // Every started attempt has failed and none remain: the latest failure is thrown, or
        // CannotResolve when the list was empty.
        if (attempts.empty())
            Fail(lastFailure);
        // The single deadline was counted from before the first attempt, so late attempts get only
        // what is left of it.
        if (deadline.hasExpired())
            Fail(SockFailure(TSockFailure::ConnectTimedOut, FServer, Bound()));

        auto wait = deadline.remainingTimeAsDuration();
        // While addresses remain, the wait ends no later than the next attempt's start.
        if (next < order.size())
            wait = std::min(wait, nextAttempt.remainingTimeAsDuration());
        // A wait that rounds to zero skips sleeping, and the loop runs again at once.
        if (const auto bound = std::chrono::ceil<std::chrono::milliseconds>(wait);
            bound > std::chrono::milliseconds::zero())
            WaitAtMost(bound);
    }
}

void TPowersock::WaitUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline,
                           const ESockError &timedOut)
{
    // Only TimedOut is judged against this call's deadline; CutShort turns the other endings into
    // their own errors.
    const TBoundedWait::TEnd end = FWait->EnterUntil(done, deadline);
    if (end == TBoundedWait::TEnd::TimedOut)
        Fail(timedOut);
    if (const auto error = CutShort(end, FServer))
        Fail(*error);
}

void TPowersock::WaitAtMost(std::chrono::milliseconds bound)
{
    if (const auto error = CutShort(FWait->Enter(bound), FServer))
        Fail(*error);
}

// Only ever called once a nested loop has returned, never from the socket's own signal.
void TPowersock::DropSocket(QTcpSocket *&socket)
{
    if (!socket)
        return;
    // Signals are cut first, so the state change from abort does not call Finish on FWait.
    socket->disconnect();
    socket->abort();
    delete socket;
    socket = nullptr;
}

void TPowersock::DropConnection()
{
    DropSocket(FSocket);
    // The watch's descriptor is given up together with the socket.
    FResetWatch.Release();
}

std::chrono::milliseconds TPowersock::Bound() const noexcept
{
    // A negative TimeOut counts as zero, so every bounded wait expires at once.
    return std::max(std::chrono::milliseconds(TimeOut), std::chrono::milliseconds::zero());
}

void TPowersock::Fail(const ESockError &error)
{
    // Logged before throwing, so the log shows the same message the user is given.
    qCInfo(lcNet).noquote() << error.Message();
    throw error;
}

void TPowersock::Abort()
{
    // Outside a query this does nothing; during one, the abandoned wait ends with Abandoned, which
    // CutShort turns into Interrupted.
    if (FBusy)
        FWait->Abandon();
}
