/*
 * Duplicates a watched descriptor with F_DUPFD_CLOEXEC and later reads the connection's state
 * through TCP_INFO, taking CLOSE as a reset; -1 in FDescriptor means nothing is watched.
 */
#include "ResetWatch.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

void TResetWatch::Watch(qintptr descriptor) noexcept
{
    // Dropped first, so a second Watch never leaves the earlier duplicate open, and a negative
    // descriptor leaves nothing watched.
    Release();
#ifdef Q_OS_LINUX
    if (descriptor >= 0)
        FDescriptor = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
#else
    Q_UNUSED(descriptor);
#endif
}

TResetWatch::~TResetWatch()
{
    Release();
}

void TResetWatch::Release() noexcept
{
#ifdef Q_OS_LINUX
    if (FDescriptor >= 0)
        ::close(FDescriptor);
#endif
    FDescriptor = -1;
}

bool TResetWatch::PeerReset() const noexcept
{
#ifdef Q_OS_LINUX
    tcp_info info{};
    socklen_t length = sizeof info;
    // A reset takes an open connection straight to CLOSE; a FIN leaves it in CLOSE_WAIT.
    return FDescriptor >= 0 &&
           ::getsockopt(FDescriptor, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
           info.tcpi_state == TCP_CLOSE;
#else
    return false;
#endif
}
