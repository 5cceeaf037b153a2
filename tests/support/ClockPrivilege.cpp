#include "ClockPrivilege.h"

#include "ToolPath.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <cstdlib>
#include <linux/capability.h>
#include <unistd.h>
#include <vector>

namespace {

// Set in the restarted program, so a setpriv that fails to drop the right cannot loop.
constexpr char kRestarted[] = "QUORVEL_TEST_WITHOUT_CAP_SYS_TIME";

} // namespace

bool MayHoldClockPrivilege(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    // /proc files report size 0, so read to the end instead of asking atEnd().
    bool effectiveClear = false;
    bool boundingClear = false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const bool effective = line.startsWith("CapEff:");
        if (!effective && !line.startsWith("CapBnd:"))
            continue;
        bool ok = false;
        const qulonglong set = line.mid(7).trimmed().toULongLong(&ok, 16);
        const bool clear = ok && (set & (1ULL << CAP_SYS_TIME)) == 0;
        (effective ? effectiveClear : boundingClear) = clear;
    }
    return !(effectiveClear && boundingClear);
}

void RestartWithoutClockPrivilege(char **argv)
{
    if (!MayHoldClockPrivilege(getpid()) || std::getenv(kRestarted) != nullptr)
        return;
    const QByteArray setpriv = FindTool(QStringLiteral("setpriv")).toLocal8Bit();
    if (setpriv.isEmpty())
        return;

    // Resolved here: under setpriv, /proc/self/exe would name setpriv.
    QByteArray self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toLocal8Bit();
    if (self.isEmpty())
        return;
    std::vector<char *> arguments{
        const_cast<char *>("setpriv"), const_cast<char *>("--bounding-set=-sys_time"),
        const_cast<char *>("--inh-caps=-sys_time"), const_cast<char *>("--"), self.data()};
    for (char **argument = argv + 1; *argument != nullptr; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    setenv(kRestarted, "1", 1);
    execv(setpriv.constData(), arguments.data());
    // Still here: exec failed, and the tests skip.
}
