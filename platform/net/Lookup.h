#pragma once
// Name lookup on a detached thread: the process never waits for one, not even at exit,
// and a lookup that never answers only costs its thread. The answer is handed back on
// the receiver's thread unless the lookup was abandoned first.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QObject;

// Blocks until the name is looked up; runs on a thread of its own, so it must be
// thread-safe. An empty list: the name has no address.
using TResolver = std::function<QList<QHostAddress>(const QString &name)>;

// The system's resolver (getaddrinfo), addresses in its order.
QList<QHostAddress> SystemResolve(const QString &aceName);

class TLookup
{
public:
    using TDone = std::function<void(const QList<QHostAddress> &addresses)>;

    // done runs on receiver's thread; the receiver must outlive this object.
    TLookup(const TResolver &resolver, const QString &name, QObject *receiver, TDone done);
    // Abandons: an answer arriving later is dropped.
    ~TLookup();
    TLookup(const TLookup &) = delete;
    TLookup &operator=(const TLookup &) = delete;

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
};
