#include "ResetWatch.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

void TResetWatch::Watch(qintptr descriptor) noexcept
{
    Release();
    if (descriptor >= 0)
        FDescriptor = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
}

TResetWatch::~TResetWatch()
{
    Release();
}

void TResetWatch::Release() noexcept
{
    if (FDescriptor >= 0)
        ::close(FDescriptor);
    FDescriptor = -1;
}

bool TResetWatch::PeerReset() const noexcept
{
    tcp_info info{};
    socklen_t length = sizeof info;
    // A reset takes an open connection straight to CLOSE; a FIN leaves it in CLOSE_WAIT.
    return FDescriptor >= 0 &&
           ::getsockopt(FDescriptor, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
           info.tcpi_state == TCP_CLOSE;
}
