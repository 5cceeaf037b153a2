/*
 * Listens on a loopback address with a backlog of 0 and at once queues one non-blocking connection
 * of its own, so that further connection attempts get no answer; IsSilent checks that with a
 * probe. AnswerAfter starts a thread that, after a pause, accepts queued connections, closes the
 * filler unanswered and sends each later client the value as four big-endian bytes before closing.
 * The destructor sets FStopping and joins that thread before closing the sockets.
 */
#include "SilentListener.h"

#include "LoopbackAddress.h"

#include <QtEndian>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long IsSilent waits for a probe connection to complete.
constexpr int kProbeMs = 100;
constexpr int kStopCheckMs = 20; // how soon the answering thread notices the end

} // namespace

TSilentListener::TSilentListener(quint8 host, quint16 port) : FHost(host)
{
    FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(port, host);
    socklen_t length = sizeof address;
    // On any failure FPort stays 0, which IsSilent reports as not silent.
    if (FListenFd < 0 ||
        ::bind(FListenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(FListenFd, 0) != 0 ||
        ::getsockname(FListenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    FPort = ntohs(address.sin_port);
    // The filler is not accepted until Answer runs, so it keeps the accept queue taken.
    FFillerFd = StartConnect();
}

TSilentListener::~TSilentListener()
{
    FStopping = true;
    if (FAnswerer.joinable())
        FAnswerer.join();
    for (const int fd : {FFillerFd, FListenFd})
        if (fd >= 0)
            ::close(fd);
}

bool TSilentListener::IsSilent() const
{
    if (FPort == 0)
        return false;
    // A probe that becomes writable within kProbeMs has connected or failed, and either way the
    // listener answered.
    const int probe = StartConnect();
    pollfd wait{probe, POLLOUT, 0};
    const bool answered = ::poll(&wait, 1, kProbeMs) != 0;
    ::close(probe);
    return !answered;
}

int TSilentListener::StartConnect() const
{
    // A non-blocking connect returns before the handshake ends; its result is ignored and
    // completion is seen through poll.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_in address = LoopbackAddress(FPort, FHost);
    ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    return fd;
}

void TSilentListener::AnswerAfter(std::chrono::milliseconds pause, quint32 value)
{
    FAnswerer = std::thread(&TSilentListener::Answer, this, pause, value);
}

void TSilentListener::Answer(std::chrono::milliseconds pause, quint32 value)
{
    const auto until = std::chrono::steady_clock::now() + pause;
    // Sleeping in 20 ms steps lets the destructor's flag end the pause within about that time.
    while (!FStopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMs));
    unsigned char answer[sizeof value];
    qToBigEndian(value, answer);
    bool fillerGone = false;
    // Each accepted connection is closed right after, so an answered client gets four bytes and
    // then an orderly close.
    while (!FStopping) {
        pollfd ready{FListenFd, POLLIN, 0};
        // The poll timeout lets the loop see FStopping even when no connection arrives.
        if (::poll(&ready, 1, kStopCheckMs) <= 0)
            continue;
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The first in the queue is the filler; it needs no answer.
        if (fillerGone)
            ::send(fd, answer, sizeof answer, MSG_NOSIGNAL);
        fillerGone = true;
        ::close(fd);
    }
}
