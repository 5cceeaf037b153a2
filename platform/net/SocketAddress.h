#pragma once
// An address and port as the socket calls take them.

#include "SystemSockets.h"

#include <QHostAddress>

// Fills storage with address:port; the length, or 0 for an address of no IP family.
socklen_t SocketAddress(const QHostAddress &address, quint16 port, sockaddr_storage &storage);
