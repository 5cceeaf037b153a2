#pragma once
// Puts a private bus at the system bus's standard socket path, /run/dbus/system_bus_socket,
// for programs that ignore DBUS_SYSTEM_BUS_ADDRESS (setuid helpers do). Mounts a tmpfs over
// /run/dbus, so it needs root and a private mount namespace (EnterPrivateNamespaces).

#include <QString>

inline const QString kStandardSystemBusSocket = QStringLiteral("/run/dbus/system_bus_socket");

// `address` is a private bus's "unix:path=..." address. Empty on success, else why not.
QString PlaceAtStandardPath(const QString &address);
