#pragma once
// Name lookup on a detached thread: the process never waits for one, not even at exit,
// and a lookup that never answers only costs its thread. The answer is handed back on
// the receiver's thread unless the lookup was abandoned first.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QObject;

// What a resolver found: the addresses, or none and the resolver's own words why.
struct TLookupAnswer
{
    TLookupAnswer(QList<QHostAddress> addresses = {}, QString failure = {})
        : Addresses(std::move(addresses)), Failure(std::move(failure))
    {
    }

    QList<QHostAddress> Addresses;
    QString Failure; // for the log only; empty when the resolver gave no reason
};

// Blocks until the name is looked up; runs on a thread of its own that may outlive the
// program's main(), so it must be thread-safe, must not log, and must not capture its
// owner or anything else that dies before it returns.
using TResolver = std::function<TLookupAnswer(const QString &name)>;

// The system's resolver (getaddrinfo), addresses in its order.
TLookupAnswer SystemResolve(const QString &aceName);

// What "localhost" stands for, without asking the resolver (RFC 6761).
QList<QHostAddress> LoopbackAddresses();

// What a lookup's addresses leave to connect to.
enum class TFound
{
    Addresses,
    Nothing,
    OnlyUnspecified, // "any address" to a listener, never a server
};
// Drops the unspecified addresses, keeping the resolver's order of the rest.
TFound KeepConnectable(QList<QHostAddress> &addresses);

class TLookup
{
public:
    using TDone = std::function<void(const QList<QHostAddress> &addresses)>;

    // done runs on receiver's thread, which also logs the resolver's failure; the
    // receiver must outlive this object.
    TLookup(const TResolver &resolver, const QString &name, QObject *receiver, TDone done);
    // Abandons: an answer arriving later is dropped.
    ~TLookup();
    TLookup(const TLookup &) = delete;
    TLookup &operator=(const TLookup &) = delete;

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
};
