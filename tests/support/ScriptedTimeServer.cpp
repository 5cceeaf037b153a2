/*
 * Serves TCP connections one at a time on a background thread. Each accepted connection takes the
 * next script, which decides how many bytes of the big-endian time and its bitwise inverse are
 * sent, with what pauses, and whether the socket then closes, resets or waits for the client. A
 * self-pipe wakes every blocking poll so that the destructor can stop the thread. The mutex guards
 * the script list and the accept times, which the thread and callers share; FServing and
 * FConnections are atomics read without it.
 */
#include "ScriptedTimeServer.h"

#include "LoopbackAddress.h"

#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kListenBacklog = 16;
// Four bytes of time followed by their four inverted bytes.
constexpr int kMaxAnswerBytes = 8;

// Resets to -1, so closing the same descriptor twice does nothing the second time.
void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

TScriptedTimeServer::TScriptedTimeServer(const char *address, quint16 port)
{
    addrinfo hints{};
    // Numeric addresses only, so no name lookup happens; passive so the result suits bind.
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // Port 0 is passed as "0", which lets the kernel choose one.
    if (::getaddrinfo(address, std::to_string(port).c_str(), &hints, &found) != 0)
        return;

    int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // With V6ONLY set, "::1" is bound for IPv6 alone.
    if (fd >= 0 && found->ai_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    // SO_REUSEADDR lets a port that an earlier server just used be bound again while its old
    // connections linger.
    if (fd >= 0 &&
        (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
         ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0))
        CloseFd(fd);
    ::freeaddrinfo(found);

    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // On any failure FListenFd stays -1, so IsListening reports false and no thread starts. The
    // pipe must exist before the thread, since every wait there polls it.
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length) != 0 ||
        ::pipe2(FWakeFds, O_CLOEXEC) != 0) {
        CloseFd(fd);
        return;
    }
    // Reads back the port the kernel chose when 0 was asked for.
    FPort =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 &>(bound).sin6_port
                                          : reinterpret_cast<const sockaddr_in &>(bound).sin_port);
    FListenFd = fd;
    // Started last, once the listening socket and the pipe are in place.
    FThread = std::thread(&TScriptedTimeServer::Run, this);
}

TScriptedTimeServer::~TScriptedTimeServer()
{
    if (FThread.joinable()) {
        // Nothing ever reads the pipe, so after this one byte it stays readable and every later
        // poll on it returns at once, including pauses and waits for the client.
        const char stop = 0;
        // Every wait in the thread also polls this pipe, so join returns promptly.
        [[maybe_unused]] const auto written = ::write(FWakeFds[1], &stop, 1);
        FThread.join();
    }
    CloseFd(FListenFd);
    CloseFd(FWakeFds[0]);
    CloseFd(FWakeFds[1]);
}

void TScriptedTimeServer::SetScript(const TScript &script)
{
    SetScripts({script});
}

void TScriptedTimeServer::SetScripts(const QList<TScript> &scripts)
{
    const std::lock_guard lock(FMutex);
    // An empty list becomes one default script, which keeps FScripts non-empty so first() is
    // always valid.
    FScripts = scripts.isEmpty() ? QList<TScript>{TScript{}} : scripts;
}

TScriptedTimeServer::TScript TScriptedTimeServer::CurrentScript() const
{
    const std::lock_guard lock(FMutex);
    return FScripts.first();
}

TScriptedTimeServer::TScript TScriptedTimeServer::TakeScript()
{
    const std::lock_guard lock(FMutex);
    // Scripts are taken in turn but the last one stays: with A, B, C the connections get A, then
    // B, then C for every one after.
    return FScripts.size() > 1 ? FScripts.takeFirst() : FScripts.first();
}

QList<std::chrono::steady_clock::time_point> TScriptedTimeServer::AcceptTimes() const
{
    const std::lock_guard lock(FMutex);
    return FAcceptTimes;
}

bool TScriptedTimeServer::Settled() const
{
    pollfd waiting{FListenFd, POLLIN, 0};
    // A zero timeout checks, without waiting, that no connection is queued on the listening
    // socket.
    return !FServing.load() && ::poll(&waiting, 1, 0) == 0;
}

quint32 TScriptedTimeServer::NowServerSeconds() noexcept
{
    return static_cast<quint32>(std::time(nullptr)) + quorvel::kSecondsFrom1900To1970;
}

// Binds port 0 to let the kernel pick a port, reads it back and closes the socket, leaving the
// port free; returns 0 if any step fails.
quint16 TScriptedTimeServer::UnusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

void TScriptedTimeServer::Run()
{
    for (;;) {
        std::array<pollfd, 2> fds{{{FListenFd, POLLIN, 0}, {FWakeFds[0], POLLIN, 0}}};
        // An interrupted poll is retried; any other poll error ends the thread.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        // Any event on the pipe ends the thread.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        // Set before accept, so Settled never sees an empty queue while a connection is being
        // taken.
        FServing = true;
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            {
                const std::lock_guard lock(FMutex);
                FAcceptTimes << std::chrono::steady_clock::now();
            }
            ++FConnections;
            Serve(fd, TakeScript());
        }
        FServing = false;
    }
}

void TScriptedTimeServer::Serve(int fd, const TScript &script)
{
    const int on = 1;
    // Single bytes must leave at once, not wait for the previous one's ACK.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    // For Value 0x12345678 the buffer is 12 34 56 78 ED CB A9 87; Bytes 6 sends 12 34 56 78 ED CB.
    const quint32 value = script.Value.value_or(NowServerSeconds());
    std::array<unsigned char, kMaxAnswerBytes> answer{};
    qToBigEndian(value, answer.data());
    qToBigEndian(~value, answer.data() + sizeof value);
    // Out-of-range Bytes stay within the buffer: -1 sends nothing, 9 sends all eight.
    const int count = std::clamp(script.Bytes, 0, kMaxAnswerBytes);

    bool running = true;
    if (script.PauseMs <= 0) {
        ::send(fd, answer.data(), count, MSG_NOSIGNAL);
    } else {
        // The pause comes between bytes, not before the first; a stop during a pause skips the
        // remaining bytes.
        for (int i = 0; i < count && running; ++i) {
            if (i > 0)
                running = Pause(script.PauseMs);
            if (running)
                ::send(fd, answer.data() + i, 1, MSG_NOSIGNAL);
        }
    }

    // Waiting for the client is skipped once the server is stopping.
    if (running && script.Ending == TEnding::StayOpen)
        WaitForClientClose(fd);
    if (script.Ending == TEnding::Reset) {
        // Linger on with a zero timeout makes close send a reset instead of an orderly FIN.
        const linger abortive{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    ::close(fd);
}

bool TScriptedTimeServer::Pause(int ms) const
{
    pollfd wake{FWakeFds[0], POLLIN, 0};
    // True only when the whole pause passed with the pipe quiet; a readable pipe or a poll error
    // gives false.
    return ::poll(&wake, 1, ms) == 0;
}

void TScriptedTimeServer::WaitForClientClose(int fd) const
{
    for (;;) {
        std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {FWakeFds[0], POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        // Hangup and error also set revents, and the recv below then returns 0 or -1.
        if (fds[0].revents == 0)
            continue;
        char sink[64];
        // Whatever the client sends is discarded; its close or an error ends the wait.
        if (::recv(fd, sink, sizeof sink, 0) <= 0)
            return;
    }
}
