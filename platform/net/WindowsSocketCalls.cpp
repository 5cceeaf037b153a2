/*
 * Carries out one connection attempt on Winsock. StartConnect opens a non-blocking TCP socket and
 * starts connect(), Progress polls it with a zero-timeout select(), and Close releases it.
 * FailureOf and ErrorText turn Winsock codes into the shared failure kinds and log text.
 * StartSockets runs WSAStartup once per process, and StartConnect fails without it.
 */
#include "SocketAddress.h"
#include "SocketCalls.h"

#include <windows.h>

namespace socketcalls {

const std::chrono::milliseconds kRecheckInterval{50};

bool StartSockets() noexcept
{
    // The function-local static runs WSAStartup once, thread-safely by the language's rule for
    // static initialization; a failed start stays failed for the whole process.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

TStarted StartConnect(const QHostAddress &address, quint16 port)
{
    if (!StartSockets())
        return {kNoDescriptor, TProgress::Failed, WSANOTINITIALISED};
    sockaddr_storage storage;
    const socklen_t length = SocketAddress(address, port, storage);
    // Length 0 means an address of no IP family, reported as an unsupported family.
    if (length == 0)
        return {kNoDescriptor, TProgress::Failed, WSAEAFNOSUPPORT};
    const SOCKET socket = ::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return {kNoDescriptor, TProgress::Failed, ::WSAGetLastError()};
    // Not handed down to processes this one starts; non-blocking, so connect returns at once.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(socket);
        return {kNoDescriptor, TProgress::Failed, error};
    }
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&storage), length) == 0)
        return {TDescriptor(socket), TProgress::Connected, 0};
    // WSAEWOULDBLOCK is the usual sign of a connect in progress; any other code closes the socket
    // and fails the attempt.
    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK)
        return {TDescriptor(socket), TProgress::Connecting, 0};
    ::closesocket(socket);
    return {kNoDescriptor, TProgress::Failed, error};
}

TProgress Progress(TDescriptor descriptor, int &error)
{
    const auto socket = SOCKET(descriptor);
    error = 0;
    // Winsock tells a finished connect by select(): writable when connected, an
    // exception when it failed. SO_ERROR alone reads 0 while still connecting.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    timeval now{0, 0};
    if (::select(0, nullptr, &writable, &failed, &now) == SOCKET_ERROR) {
        error = ::WSAGetLastError();
        return TProgress::Failed;
    }
    if (FD_ISSET(socket, &failed)) {
        int size = sizeof error;
        // A failed connect whose SO_ERROR cannot be read or reads 0 has still failed, so it is
        // reported as refused.
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) !=
                0 ||
            error == 0)
            error = WSAECONNREFUSED;
        return TProgress::Failed;
    }
    if (!FD_ISSET(socket, &writable))
        return TProgress::Connecting;
    // Writable alone is not taken as connected: getpeername checks that a peer is there, and
    // WSAENOTCONN means it dropped the connection, reported as a reset.
    sockaddr_storage peer{};
    int peerLength = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0) {
        error = ::WSAGetLastError();
        if (error == WSAENOTCONN)
            error = WSAECONNRESET;
        return TProgress::Failed;
    }
    return TProgress::Connected;
}

void Close(TDescriptor descriptor) noexcept
{
    if (descriptor != kNoDescriptor)
        ::closesocket(SOCKET(descriptor));
}

TFailure FailureOf(int error) noexcept
{
    // Groups Winsock codes into the kinds the caller reports; WSAEHOSTDOWN counts as unreachable,
    // WSAEADDRNOTAVAIL as an unsupported address.
    switch (error) {
    case WSAECONNREFUSED:
        return TFailure::Refused;
    case WSAECONNRESET:
    case WSAECONNABORTED:
        return TFailure::Reset;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN:
        return TFailure::Unreachable;
    case WSAEACCES:
        return TFailure::NotPermitted;
    case WSAEAFNOSUPPORT:
    case WSAEPROTONOSUPPORT:
    case WSAEADDRNOTAVAIL:
        return TFailure::UnsupportedAddress;
    default:
        return TFailure::Other;
    }
}

QString ErrorText(int error)
{
    // The system's message, then the code in parentheses; trimmed because the message table's
    // texts can end in a line break.
    return QStringLiteral("%1 (%2)").arg(qt_error_string(error).trimmed()).arg(error);
}

// getaddrinfo() fails with a Winsock code, which the system's message table knows.
QString LookupErrorText(int failure)
{
    return ErrorText(failure);
}

int BadDescriptorError() noexcept
{
    return WSAENOTSOCK;
}

} // namespace socketcalls
