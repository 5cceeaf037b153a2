#pragma once
// Moving a test program into mount and network namespaces of its own, so the files it
// mounts over (the system bus folder, the user database) and the addresses it listens on
// are seen by it and its children only. Only loopback is up there.

#include <QString>

// The root of a chroot that is no mount point cannot be made private: mounts made there
// could reach the machine's own mount table, so the caller makes none.
inline constexpr char kRootNotPrivate[] = "the root is no mount point (a chroot)";

// Called first in main(), while the process still has one thread. Needs root (CAP_SYS_ADMIN);
// returns empty on success, else why the namespaces could not be made (kRootNotPrivate
// when that is why).
QString EnterPrivateNamespaces();
