#include "SilentListener.h"

#include "LoopbackAddress.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kProbeMs = 100;

} // namespace

TSilentListener::TSilentListener(quint8 host, quint16 port) : FHost(host)
{
    FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(port, host);
    socklen_t length = sizeof address;
    if (FListenFd < 0 ||
        ::bind(FListenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(FListenFd, 0) != 0 ||
        ::getsockname(FListenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    FPort = ntohs(address.sin_port);
    FFillerFd = StartConnect();
}

TSilentListener::~TSilentListener()
{
    for (const int fd : {FFillerFd, FListenFd})
        if (fd >= 0)
            ::close(fd);
}

bool TSilentListener::IsSilent() const
{
    if (FPort == 0)
        return false;
    const int probe = StartConnect();
    pollfd wait{probe, POLLOUT, 0};
    const bool answered = ::poll(&wait, 1, kProbeMs) != 0;
    ::close(probe);
    return !answered;
}

int TSilentListener::StartConnect() const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_in address = LoopbackAddress(FPort, FHost);
    ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    return fd;
}
