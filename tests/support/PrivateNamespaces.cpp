/*
 * Moves the calling process into new mount and network namespaces, makes every mount below /
 * private to them, and raises the loopback interface, which a new network namespace starts with
 * down. Each failing step returns its name together with the errno text.
 */
#include "PrivateNamespaces.h"

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads errno, so it must be called right after the call that failed.
QString Failed(const char *step)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString EnterPrivateNamespaces()
{
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
        return Failed("unshare");
    // Nothing mounted from here on reaches the machine's own mount table.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return errno == EINVAL ? QString::fromLatin1(kRootNotPrivate) : Failed("making / private");

    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return Failed("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // Reads lo's flags, sets IFF_UP and writes them back; the comma operator runs the write only
    // when the read succeeded.
    const bool up = ::ioctl(socket, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(socket, SIOCSIFFLAGS, &request) == 0);
    // The message is built before close, so errno still belongs to the ioctl that failed.
    const QString error = up ? QString() : Failed("bringing loopback up");
    ::close(socket);
    return error;
}
