#include "StuckBus.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Room for every connection a test makes; none is ever accepted.
constexpr int kBacklog = 16;

} // namespace

TStuckBus::TStuckBus() : FPath(FDir.filePath(QStringLiteral("system_bus_socket")))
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
        listen(FSocket, kBacklog) != 0) {
        close(FSocket);
        FSocket = -1;
    }
}

TStuckBus::~TStuckBus()
{
    if (FSocket >= 0)
        close(FSocket);
}

QString TStuckBus::Address() const
{
    return QStringLiteral("unix:path=") + FPath;
}
