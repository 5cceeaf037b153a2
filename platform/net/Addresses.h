#pragma once
// Which of a server's addresses are tried, and in what order (RFC 8305, section 4).

#include <QHostAddress>
#include <QList>

// 0.0.0.0, :: and ::ffff:0.0.0.0: "any address" to a listener, never a server.
bool IsUnspecified(const QHostAddress &address) noexcept;

// IPv6 and IPv4 taking turns, starting with the family of the first address;
// within a family the resolver's order is kept.
QList<QHostAddress> AttemptOrder(const QList<QHostAddress> &addresses);
