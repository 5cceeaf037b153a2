#include "ClockPrivilege.h"

#include "ToolPath.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <cstdlib>
#include <linux/capability.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

// Set in the restarted program, so a setpriv that fails to drop the right cannot loop.
constexpr char kRestarted[] = "QUORVEL_TEST_WITHOUT_CAP_SYS_TIME";

// CAP_SYS_TIME in each set of /proc/PID/status; a set that is missing or unreadable
// counts as holding it.
struct TClockBits
{
    bool Effective = true;
    bool Permitted = true;
    bool Ambient = true;
    bool Bounding = true;
    bool EffectiveRoot = true; // euid 0
};

std::optional<qulonglong> HexField(const QByteArray &line, const char *key)
{
    if (!line.startsWith(key))
        return std::nullopt;
    bool ok = false;
    const qulonglong value = line.mid(qstrlen(key)).trimmed().toULongLong(&ok, 16);
    return ok ? std::optional<qulonglong>(value) : std::nullopt;
}

TClockBits ReadClockBits(pid_t pid)
{
    TClockBits bits;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return bits;
    constexpr qulonglong kBit = 1ULL << CAP_SYS_TIME;
    // /proc files report size 0, so read to the end instead of asking atEnd().
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (const auto set = HexField(line, "CapEff:"))
            bits.Effective = (*set & kBit) != 0;
        else if (const auto set = HexField(line, "CapPrm:"))
            bits.Permitted = (*set & kBit) != 0;
        else if (const auto set = HexField(line, "CapAmb:"))
            bits.Ambient = (*set & kBit) != 0;
        else if (const auto set = HexField(line, "CapBnd:"))
            bits.Bounding = (*set & kBit) != 0;
        else if (line.startsWith("Uid:")) {
            // Real, effective, saved and file-system uid.
            const QList<QByteArray> uids = line.mid(4).simplified().split(' ');
            bool ok = false;
            const uint effective = uids.value(1).toUInt(&ok);
            bits.EffectiveRoot = !ok || effective == 0;
        }
    }
    return bits;
}

} // namespace

QStringList WithoutClockPrivilegeOptions()
{
    return {QStringLiteral("--bounding-set=-sys_time"), QStringLiteral("--inh-caps=-sys_time"),
            QStringLiteral("--")};
}

bool MayHoldClockPrivilege(pid_t pid)
{
    const TClockBits bits = ReadClockBits(pid);
    // Root's exec fills the permitted set from the bounding set; anyone else's does not.
    return bits.Effective || bits.Permitted || bits.Ambient ||
           (bits.EffectiveRoot && bits.Bounding);
}

bool ClockPrivilegeGoneForGood(pid_t pid)
{
    const TClockBits bits = ReadClockBits(pid);
    return !(bits.Effective || bits.Permitted || bits.Ambient || bits.Bounding);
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
    QList<QByteArray> options;
    for (const QString &option : WithoutClockPrivilegeOptions())
        options.append(option.toLocal8Bit());
    std::vector<char *> arguments{const_cast<char *>("setpriv")};
    for (QByteArray &option : options)
        arguments.push_back(option.data());
    arguments.push_back(self.data());
    for (char **argument = argv + 1; *argument != nullptr; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    setenv(kRestarted, "1", 1);
    execv(setpriv.constData(), arguments.data());
    // Still here: exec failed, and the tests skip.
}
