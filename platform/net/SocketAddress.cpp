/*
 * Builds the sockaddr that socket calls take from a QHostAddress: IPv4 as sockaddr_in, IPv6 as
 * sockaddr_in6 with its scope turned into an interface index, anything else as length 0.
 */
#include "SocketAddress.h"

#include <QNetworkInterface>
#include <cstring>

socklen_t SocketAddress(const QHostAddress &address, quint16 port, sockaddr_storage &storage)
{
    storage = {};
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    // Requiring the IPv4 protocol too keeps an IPv4-mapped IPv6 address, which toIPv4Address also
    // converts, on the IPv6 path.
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
        // A numeric scope such as "3" is the index itself; an interface name is looked up, and an
        // unknown name gives 0.
        in6.sin6_scope_id =
            numeric ? index : uint(QNetworkInterface::interfaceIndexFromName(scope));
    }
    return sizeof in6;
}
