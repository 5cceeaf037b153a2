/*
 * Creates a temporary user by appending entries to copies of the password, shadow and group files
 * and bind-mounting each copy over its original, so the change is seen only inside the mount
 * namespace. Create refuses when the name or the uid:gid pair already appears, or when there is no
 * sudo group. Otherwise it adds the user to sudo and to a group of its own. The copies and the
 * home folder live in temporary folders that the object owns.
 */
#include "ThrowawayAdmin.h"

#include <QFile>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SHA-512 crypt of kPassword with a fixed salt.
constexpr char kPasswordHash[] = "$6$quorveltestsalt$.ACYxHU/Xvkn4UOk.yuqnJIY2Ec1GLWiSdG1otiGMub5"
                                 "feWF4lfsRzPco0PqehXRy.BY3.xVSC/h9awXFRRwx1";

// Writes `text` beside the original file, with its owner and mode, and mounts it over it.
QString Replace(const QString &original, const QString &copy, const QByteArray &text)
{
    struct stat status
    {
    };
    // The original's owner and mode are read first so that the copy can match them, and a
    // restrictive mode such as shadow's carries over.
    if (::stat(QFile::encodeName(original).constData(), &status) != 0)
        return QStringLiteral("cannot read ") + original;
    QFile file(copy);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QStringLiteral("cannot write ") + copy;
    file.close();
    const QByteArray path = QFile::encodeName(copy);
    if (::chown(path.constData(), status.st_uid, status.st_gid) != 0 ||
        ::chmod(path.constData(), status.st_mode & 07777) != 0)
        return QStringLiteral("cannot give %1 the owner and mode of %2").arg(copy, original);
    // A bind mount makes the copy appear at the original's path without changing the file on disk.
    if (::mount(path.constData(), QFile::encodeName(original).constData(), nullptr, MS_BIND,
                nullptr) != 0)
        return QStringLiteral("cannot mount a copy over ") + original;
    return {};
}

QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ensures a final newline so that an appended entry starts on a line of its own; empty text stays
// empty.
QByteArray WithNewLine(QByteArray text)
{
    if (!text.isEmpty() && !text.endsWith('\n'))
        text.append('\n');
    return text;
}

} // namespace

QString TThrowawayAdmin::Create()
{
    if (!FCopies.isValid() || !FHome.isValid())
        return QStringLiteral("no temporary folder");
    const QByteArray name = kName.toUtf8();
    const QByteArray uid = QByteArray::number(kUid);
    const QByteArray gid = QByteArray::number(kGid);

    QByteArray passwd = WithNewLine(ReadAll(QStringLiteral("/etc/passwd")));
    QByteArray shadow = WithNewLine(ReadAll(QStringLiteral("/etc/shadow")));
    const QByteArray group = WithNewLine(ReadAll(QStringLiteral("/etc/group")));
    if (passwd.isEmpty() || group.isEmpty())
        return QStringLiteral("cannot read the user database");
    // Looks for the name at the start of a line and for the uid:gid pair as adjacent fields, so a
    // clashing user is refused.
    if (passwd.contains('\n' + name + ':') || passwd.contains(":" + uid + ":" + gid + ":"))
        return QStringLiteral("user %1 or uid %2 exists already").arg(kName).arg(kUid);

    passwd += name + ":x:" + uid + ':' + gid +
              ":Quorvel test administrator:" + QFile::encodeName(Home()) + ":/bin/sh\n";
    shadow += name + ':' + kPasswordHash + ":19000:0:99999:7:::\n";
    QByteArray groups;
    bool inSudo = false;
    for (const QByteArray &line : group.split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.startsWith("sudo:")) {
            inSudo = true;
            // A sudo line with no members ends in ':' and gets the name directly: "sudo:x:27:"
            // becomes "sudo:x:27:" plus the name, while "sudo:x:27:u1" gets a comma and then the
            // name.
            groups += line + (line.endsWith(':') ? name : ',' + name) + '\n';
        } else {
            groups += line + '\n';
        }
    }
    if (!inSudo)
        return QStringLiteral("this system has no group sudo");
    groups += name + ":x:" + gid + ":\n";

    // Gives the user its home folder, so programs run as that user can write there.
    if (::chown(QFile::encodeName(Home()).constData(), kUid, kGid) != 0)
        return QStringLiteral("cannot hand the home folder to the user");
    for (const auto &[original, text] : {std::pair{QStringLiteral("/etc/passwd"), passwd},
                                         std::pair{QStringLiteral("/etc/shadow"), shadow},
                                         std::pair{QStringLiteral("/etc/group"), groups}}) {
        // Each copy takes the original's file name, so /etc/shadow becomes shadow inside the
        // copies folder. The first failed replacement stops the loop and leaves the earlier mounts
        // in place.
        const QString copy = FCopies.filePath(original.section(u'/', -1));
        if (const QString error = Replace(original, copy, text); !error.isEmpty())
            return error;
    }
    return {};
}

QStringList TThrowawayAdmin::AsUserOptions()
{
    return {QStringLiteral("--reuid=%1").arg(kUid), QStringLiteral("--regid=%1").arg(kGid),
            QStringLiteral("--init-groups"), QStringLiteral("--")};
}
