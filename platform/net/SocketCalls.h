#pragma once
// The few system calls of one connection attempt, on POSIX sockets or on Winsock: a
// non-blocking stream socket, one connect(), and asking how that connect stands; and what a
// name lookup needs of the system besides getaddrinfo(). Each system's own file defines them.

#include <QHostAddress>
#include <QString>
#include <QtGlobal>
#include <chrono>

namespace socketcalls {

// A file descriptor on POSIX, a SOCKET on Windows; both fit the socket layer's qintptr.
using TDescriptor = qintptr;
inline constexpr TDescriptor kNoDescriptor = -1;

enum class TProgress
{
    Connecting,
    Connected,
    Failed
};

enum class TFailure
{
    None,
    Refused,
    Reset,
    Unreachable,
    NotPermitted,
    UnsupportedAddress,
    Other
};

// How often a connect in progress is asked how it stands besides being watched; 0 never.
// Winsock says nothing of a connect that failed before the watch on its socket began; the
// descriptors of POSIX always tell.
extern const std::chrono::milliseconds kRecheckInterval;

struct TStarted
{
    TDescriptor Descriptor = kNoDescriptor; // kNoDescriptor once Failed
    TProgress Progress = TProgress::Failed;
    int Error = 0; // the system's code when Failed
};

// Opens a non-blocking socket for the address and starts connecting it to port.
TStarted StartConnect(const QHostAddress &address, quint16 port);
// How the connect StartConnect began stands now; error is set when it has Failed. A
// connection the peer dropped before this asks is Failed with a reset.
TProgress Progress(TDescriptor descriptor, int &error);
void Close(TDescriptor descriptor) noexcept;

TFailure FailureOf(int error) noexcept;
// The system's own (English) words for error, for the log.
QString ErrorText(int error);
// The code for a descriptor the socket layer would not take.
int BadDescriptorError() noexcept;

// True once the system's sockets can be used: Winsock must be started before the first
// lookup or socket, POSIX sockets always can.
bool StartSockets() noexcept;
// The resolver's own (English) words for what getaddrinfo() returned, for the log. Safe on
// any thread.
QString LookupErrorText(int failure);

} // namespace socketcalls
