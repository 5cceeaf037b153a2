#pragma once
// An address and port as the socket calls take them.

#include <QHostAddress>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <sys/socket.h>
#endif

// Fills storage with address:port; the length, or 0 for an address of no IP family.
socklen_t SocketAddress(const QHostAddress &address, quint16 port, sockaddr_storage &storage);
