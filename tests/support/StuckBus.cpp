#include "StuckBus.h"

#include "BusWire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Room for every connection a test makes.
constexpr int kBacklog = 16;
constexpr char kOk[] = "OK 0123456789abcdef0123456789abcdef\r\n";
constexpr char kGarbage[] = "HTTP/1.1 400 Bad Request\r\n";
constexpr char kRejected[] = "REJECTED EXTERNAL DBUS_COOKIE_SHA1\r\n";
// Far more than any AUTH line a client sends.
constexpr qsizetype kMaxRequest = 4096;
constexpr std::size_t kEndlessChunk = 4096;
constexpr char kData[] = "DATA\r\n";
constexpr char kAgreeFds[] = "AGREE_UNIX_FD\r\n";
constexpr char kError[] = "ERROR\r\n";
constexpr char kUniqueName[] = ":1.1";
// Signals written at a time, about 100 kB.
constexpr int kSignalsPerBatch = 1024;

} // namespace

TStuckBus::TStuckBus(TBehaviour behaviour)
    : FBehaviour(behaviour), FPath(FDir.filePath(QStringLiteral("system_bus_socket")))
{
    const QByteArray path = FPath.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!FDir.isValid() || path.size() >= qsizetype(sizeof address.sun_path))
        return;
    std::memcpy(address.sun_path, path.constData(), path.size());

    FSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        return;
    if (bind(FSocket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        listen(FSocket, kBacklog) != 0 || pipe2(FStop, O_CLOEXEC) != 0) {
        close(FSocket);
        FSocket = -1;
        return;
    }
    if (FBehaviour != TBehaviour::Silent)
        FThread = std::thread(&TStuckBus::Serve, this);
}

TStuckBus::~TStuckBus()
{
    if (FThread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = write(FStop[1], &stop, 1);
        FThread.join();
    }
    for (const int fd : {FSocket, FStop[0], FStop[1]})
        if (fd >= 0)
            close(fd);
}

QString TStuckBus::Address() const
{
    return QStringLiteral("unix:path=") + FPath;
}

bool TStuckBus::ReadMore(int client, QByteArray &received) const
{
    char buffer[256];
    if (!Await(client, POLLIN))
        return false;
    const ssize_t got = read(client, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    received.append(buffer, got);
    return true;
}

bool TStuckBus::SendAll(int client, QByteArrayView bytes) const
{
    while (!bytes.isEmpty()) {
        if (!Await(client, POLLOUT))
            return false;
        const ssize_t sent = send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        bytes = bytes.sliced(std::max<ssize_t>(sent, 0));
    }
    return true;
}

bool TStuckBus::Await(int socket, short events) const
{
    pollfd fds[] = {{socket, events, 0}, {FStop[0], POLLIN, 0}};
    while (poll(fds, 2, -1) < 0)
        if (errno != EINTR)
            return false;
    return fds[1].revents == 0 && (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
}

void TStuckBus::Serve()
{
    std::vector<int> clients; // kept open, silent, until the fixture goes
    for (int number = 1; Await(FSocket, POLLIN); ++number) {
        const int client = accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            continue;
        clients.push_back(client);
        Answer(client, number);
    }
    for (const int client : clients)
        close(client);
}

void TStuckBus::Answer(int client, int number)
{
    // The NUL byte and the AUTH line, whatever comes first.
    QByteArray request;
    while (!request.contains("\r\n") && request.size() < kMaxRequest)
        if (!ReadMore(client, request))
            return;

    const auto say = [client](const char *line) {
        [[maybe_unused]] const ssize_t sent = send(client, line, std::strlen(line), MSG_NOSIGNAL);
    };
    switch (FBehaviour) {
    case TBehaviour::Silent:
        break;
    case TBehaviour::OkThenSilent:
        say(kOk);
        break;
    case TBehaviour::FirstConnectionOnly:
        if (number == 1)
            say(kOk);
        break;
    case TBehaviour::Garbage:
        say(kGarbage);
        break;
    case TBehaviour::Rejected:
        say(kRejected);
        break;
    case TBehaviour::EndlessLine: {
        const std::vector<char> chunk(kEndlessChunk, 'A');
        // Until the client has had enough and closes.
        while (Await(client, POLLOUT) &&
               send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
        break;
    }
    case TBehaviour::FloodsAfterHello:
        Flood(client, request);
        break;
    }
}

void TStuckBus::Flood(int client, QByteArray received)
{
    // The handshake line by line, though a client may send its lines all at once: AUTH with
    // the uid is accepted at once, AUTH without it is asked for it with an empty challenge,
    // descriptor passing is agreed to, and BEGIN ends it. A prober closes before BEGIN.
    for (;;) {
        const qsizetype end = received.indexOf("\r\n");
        if (end < 0) {
            if (!ReadMore(client, received))
                return;
            continue;
        }
        QByteArray line = received.first(end);
        received.remove(0, end + 2);
        if (line.startsWith('\0'))
            line.remove(0, 1);
        if (line == "BEGIN")
            break;
        const char *answer = kError;
        if (line.startsWith("AUTH "))
            answer = line.count(' ') > 1 ? kOk : kData;
        else if (line.startsWith("DATA"))
            answer = kOk;
        else if (line == "NEGOTIATE_UNIX_FD")
            answer = kAgreeFds;
        if (!SendAll(client, answer))
            return;
    }
    QByteArray &hello = received;
    while (buswire::SerialOf(hello) == 0)
        if (!ReadMore(client, hello))
            return;

    if (!SendAll(client, buswire::HelloReply(1, buswire::SerialOf(hello), kUniqueName)))
        return;
    // Built once and sent again and again, so the daemon writes far faster than any client
    // reads; the serials repeat, which a client never checks for signals. What the client
    // sends from now on is never read.
    QByteArray batch;
    for (int i = 0; i < kSignalsPerBatch; ++i)
        batch += buswire::Signal(quint32(2 + i));
    for (;;) {
        if (!SendAll(client, batch))
            return;
        FSignalsSent += kSignalsPerBatch;
    }
}
