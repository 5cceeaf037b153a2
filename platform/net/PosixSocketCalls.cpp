/*
 * Gives the POSIX side of socketcalls. Sockets need no start-up, and lookup errors are worded by
 * gai_strerror. A connect starts non-blocking, and its outcome is read later through SO_ERROR and
 * getpeername. errno values are grouped into failure kinds for the caller.
 */
#include "SocketAddress.h"
#include "SocketCalls.h"

#include <cerrno>
#include <unistd.h>

namespace socketcalls {

// Descriptors tell of every connect, also one that failed before the watch began.
const std::chrono::milliseconds kRecheckInterval{0};

// POSIX has nothing to start, so this always succeeds.
bool StartSockets() noexcept
{
    return true;
}

QString LookupErrorText(int failure)
{
    return QString::fromLocal8Bit(::gai_strerror(failure));
}

TStarted StartConnect(const QHostAddress &address, quint16 port)
{
    sockaddr_storage storage;
    const socklen_t length = SocketAddress(address, port, storage);
    // A zero length means SocketAddress could not express the address; reporting EAFNOSUPPORT lets
    // FailureOf give UnsupportedAddress.
    if (length == 0)
        return {kNoDescriptor, TProgress::Failed, EAFNOSUPPORT};
    // SOCK_NONBLOCK makes connect return at once instead of blocking; SOCK_CLOEXEC keeps the
    // descriptor out of any program this process executes.
    const int descriptor =
        ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return {kNoDescriptor, TProgress::Failed, errno};
    int result;
    // A signal arriving during the call makes connect fail with EINTR; the call is simply made
    // again.
    do
        result = ::connect(descriptor, reinterpret_cast<const sockaddr *>(&storage), length);
    while (result < 0 && errno == EINTR);
    if (result == 0)
        return {descriptor, TProgress::Connected, 0};
    // A non-blocking connect usually lands here; the caller keeps the descriptor and asks Progress
    // once it is writable.
    if (errno == EINPROGRESS)
        return {descriptor, TProgress::Connecting, 0};
    // errno is saved first because close may overwrite it.
    const int error = errno;
    ::close(descriptor);
    return {kNoDescriptor, TProgress::Failed, error};
}

TProgress Progress(TDescriptor descriptor, int &error)
{
    const int socket = int(descriptor);
    error = 0;
    socklen_t size = sizeof error;
    // If getsockopt itself fails, its own errno becomes the error, so the attempt counts as
    // failed.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error == EINPROGRESS || error == EALREADY)
        return TProgress::Connecting;
    if (error == 0) {
        // Writable with no error pending can still be a connection already gone.
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        if (::getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
            error = errno == ENOTCONN ? ECONNRESET : errno;
    }
    return error == 0 ? TProgress::Connected : TProgress::Failed;
}

void Close(TDescriptor descriptor) noexcept
{
    if (descriptor >= 0)
        ::close(int(descriptor));
}

TFailure FailureOf(int error) noexcept
{
    // Any errno not listed, including 0, falls to Other.
    switch (error) {
    case ECONNREFUSED:
        return TFailure::Refused;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
        return TFailure::Reset;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return TFailure::Unreachable;
    case EACCES:
    case EPERM:
        return TFailure::NotPermitted;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case EADDRNOTAVAIL:
        return TFailure::UnsupportedAddress;
    default:
        return TFailure::Other;
    }
}

QString ErrorText(int error)
{
    return qt_error_string(error);
}

int BadDescriptorError() noexcept
{
    return EBADF;
}

} // namespace socketcalls
