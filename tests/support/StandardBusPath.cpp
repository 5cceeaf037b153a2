/*
 * Makes a private bus reachable at the standard system bus socket path. It takes the socket path
 * from the address, mounts a fresh tmpfs over the standard socket's folder and symlinks the
 * standard path to the private socket. Returns an empty string on success, else a sentence naming
 * the step that failed.
 */
#include "StandardBusPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/mount.h>

QString PlaceAtStandardPath(const QString &address)
{
    static const QString kPrefix = QStringLiteral("unix:path=");
    if (!address.startsWith(kPrefix))
        return QStringLiteral("not a socket path address: ") + address;
    // Keeps only the path: for "unix:path=/tmp/x/sock,guid=abc" this is the text up to the first
    // comma, "/tmp/x/sock".
    const QString socket = address.mid(kPrefix.size()).section(u',', 0, 0);

    const QFileInfo standard(kStandardSystemBusSocket);
    if (!QDir().mkpath(standard.path()) ||
        ::mount("tmpfs", QFile::encodeName(standard.path()).constData(), "tmpfs",
                MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        return QStringLiteral("cannot mount a tmpfs over ") + standard.path();
    // Every user's programs reach the bus through the link, as they would the real socket.
    if (!QFile::setPermissions(QFileInfo(socket).path(), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ExeOwner | QFile::ReadGroup |
                                                             QFile::ExeGroup | QFile::ReadOther |
                                                             QFile::ExeOther) ||
        !QFile::link(socket, kStandardSystemBusSocket))
        return QStringLiteral("cannot link %1 to %2").arg(kStandardSystemBusSocket, socket);
    return {};
}
