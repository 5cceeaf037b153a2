#include "Lookup.h"

#include "Addresses.h"
#include "NetLog.h"
#include "SocketCalls.h"
#include "SystemSockets.h"

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <thread>

// Between the GUI thread and the lookup thread, which may outlive everything else.
struct TLookup::TShared
{
    std::mutex Mutex;
    QObject *Receiver = nullptr; // null once abandoned
    TDone Done;
};

TLookupAnswer SystemResolve(const QString &aceName)
{
    // The lookup may come before any socket.
    if (!socketcalls::StartSockets())
        return {{}, QStringLiteral("the system's sockets did not start")};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // No IPv6 addresses on a machine without IPv6, and the other way round.
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    if (const int failure = ::getaddrinfo(aceName.toLatin1().constData(), nullptr, &hints, &found);
        failure != 0) {
        // The resolver's own words are for the log; the user is told in Japanese.
        return {{}, socketcalls::LookupErrorText(failure)};
    }
    QList<QHostAddress> addresses;
    for (const addrinfo *entry = found; entry; entry = entry->ai_next) {
        const QHostAddress address(entry->ai_addr);
        if (!address.isNull() && !addresses.contains(address))
            addresses.append(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

QList<QHostAddress> LoopbackAddresses()
{
    return {QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHost)};
}

TFound KeepConnectable(QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty())
        return TFound::Nothing;
    addresses.removeIf(IsUnspecified);
    return addresses.isEmpty() ? TFound::OnlyUnspecified : TFound::Addresses;
}

TLookup::TLookup(const TResolver &resolver, const QString &name, QObject *receiver, TDone done)
    : FShared(std::make_shared<TShared>())
{
    FShared->Receiver = receiver;
    FShared->Done = std::move(done);
    std::thread([shared = FShared, resolver, name] {
        const TLookupAnswer answer = resolver(name);
        const std::lock_guard lock(shared->Mutex);
        if (!shared->Receiver)
            return;
        // Posted while the receiver is known to live; Qt drops it if the receiver dies.
        QMetaObject::invokeMethod(
            shared->Receiver,
            [shared, answer, name] {
                TDone done;
                {
                    const std::lock_guard lock(shared->Mutex);
                    if (shared->Receiver)
                        done = shared->Done;
                }
                if (!done)
                    return;
                if (!answer.Failure.isEmpty())
                    qCInfo(lcNet).noquote() << "lookup of" << name << "failed:" << answer.Failure;
                done(answer.Addresses);
            },
            Qt::QueuedConnection);
    }).detach();
}

TLookup::~TLookup()
{
    const std::lock_guard lock(FShared->Mutex);
    FShared->Receiver = nullptr;
    FShared->Done = nullptr;
}
