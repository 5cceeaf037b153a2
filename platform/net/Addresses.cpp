/*
 * Decides whether an address is an unspecified one and orders a resolver's addresses so that the
 * two families take turns.
 */
#include "Addresses.h"

#include <algorithm>

namespace {

constexpr int kMappedMarker = 10; // bytes 10 and 11 are 0xff in ::ffff:a.b.c.d

bool IsIPv6(const QHostAddress &address) noexcept
{
    return address.protocol() == QAbstractSocket::IPv6Protocol;
}

} // namespace

bool IsUnspecified(const QHostAddress &address) noexcept
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return address.toIPv4Address() == 0;
    if (!IsIPv6(address))
        return false;
    // :: is all zeros; ::ffff:0.0.0.0 differs only in the two 0xff bytes of the mapping.
    Q_IPV6ADDR bytes = address.toIPv6Address();
    if (bytes[kMappedMarker] == 0xff && bytes[kMappedMarker + 1] == 0xff)
        bytes[kMappedMarker] = bytes[kMappedMarker + 1] = 0;
    return std::all_of(bytes.c, bytes.c + sizeof bytes.c, [](quint8 b) { return b == 0; });
}

QList<QHostAddress> AttemptOrder(const QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty())
        return {};
    QList<QHostAddress> first;
    QList<QHostAddress> second;
    // The first address's family leads, and each family keeps its addresses in the resolver's
    // order.
    const bool firstIsIPv6 = IsIPv6(addresses.first());
    for (const QHostAddress &address : addresses)
        (IsIPv6(address) == firstIsIPv6 ? first : second).append(address);

    QList<QHostAddress> order;
    order.reserve(addresses.size());
    // Example: v6a, v6b, v4a gives first [v6a, v6b] and second [v4a], so the order is v6a, v4a,
    // v6b; the longer list's tail follows on its own.
    for (qsizetype i = 0; i < std::max(first.size(), second.size()); ++i) {
        if (i < first.size())
            order.append(first.at(i));
        if (i < second.size())
            order.append(second.at(i));
    }
    return order;
}
