#pragma once
// An administrator (member of group sudo, whom Debian's polkit rules ask for the password)
// that exists only in this process's mount namespace: copies of passwd, shadow and group
// with one more user, bind-mounted over the originals. Needs root and a private mount
// namespace (EnterPrivateNamespaces).

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/types.h>

class TThrowawayAdmin
{
public:
    static constexpr uid_t kUid = 4242;
    static constexpr gid_t kGid = 4242;
    static inline const QString kName = QStringLiteral("quorvel-admin");
    static inline const QString kPassword = QStringLiteral("quorvel-admin-pw");

    // Empty on success, else why the user could not be made.
    QString Create();

    // setpriv's options that run a program as this user with its groups, ending in "--".
    static QStringList AsUserOptions();
    // A folder the user owns.
    QString Home() const { return FHome.path(); }

private:
    QTemporaryDir FCopies;
    QTemporaryDir FHome;
};
