#pragma once
// Reaching a message bus, within a time limit, only when the clock is set. Qt's own
// connect blocks without bound on a bus daemon that accepts and never answers, and its
// D-Bus thread, stuck there, would keep the program from ending; so the daemon first has
// to answer the opening of the handshake on a plain socket of our own.

#include "SystemClock.h"

#include <QString>
#include <chrono>

class TBoundedWait;

// DBUS_SYSTEM_BUS_ADDRESS when set, else the system bus's well-known socket.
QString SystemBusAddress();

// Opens the connection `connectionName` to the bus at `address`: on success the caller
// closes it with QDBusConnection::disconnectFromBus; on failure nothing is left open.
// Waits on `wait`, which an abandon may end early.
TClockResult ReachBus(const QString &address, const QString &connectionName,
                      std::chrono::milliseconds bound, TBoundedWait &wait);
