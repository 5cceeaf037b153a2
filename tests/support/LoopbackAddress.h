#pragma once
// 127.0.0.host at a port, as the POSIX socket calls of the test peers and baselines take
// it. All of 127.0.0.0/8 is loopback on Linux, so several peers can share one port.

#include <QHostAddress>
#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>

// port 0 lets bind() pick a free one.
inline sockaddr_in LoopbackAddress(quint16 port, quint8 host = 1) noexcept
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl((INADDR_LOOPBACK & ~0xFFu) | host);
    return address;
}

// The same address as the time client takes it.
inline QHostAddress Loopback(quint8 host)
{
    return QHostAddress((QHostAddress(QHostAddress::LocalHost).toIPv4Address() & ~0xFFu) | host);
}
