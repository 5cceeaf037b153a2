/*
 * Probes the entries of a D-Bus address one at a time on a short-lived local socket, sending the
 * first line of the SASL EXTERNAL handshake and reading the daemon's first answer line.
 * UnixSocketOf turns an entry into a socket name, ProbeDaemon sorts the answer into a TProbe kind,
 * and ReachBus spreads the remaining deadline over the untried entries and turns the outcome into
 * a TClockResult. All waiting goes through the caller's TBoundedWait, and an abandoned wait ends
 * the search at once.
 */
#include "BusReach.h"

#include "BoundedWait.h"
#include "ClockCauses.h"

#include <QLocalSocket>
#include <algorithm>
#include <optional>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Used when DBUS_SYSTEM_BUS_ADDRESS is not set, as by libdbus and sd-bus.
const QString kDefaultSystemBus = QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");

// The daemon's first answer line is "OK <32 hex digits>" or a short REJECTED list; a line
// longer than this is not from a bus daemon, and nothing more is read.
constexpr qsizetype kMaxAnswerLine = 512;
// An accepted line is "OK " followed by exactly this many hex digits, 35 bytes in all.
constexpr qsizetype kGuidLength = 32;
constexpr qsizetype kLoggedAnswer = 80;

struct TUnixSocket
{
    QString Name;
    bool Abstract = false;
};

// The unix socket an entry of a D-Bus address names; values are %-escaped.
std::optional<TUnixSocket> UnixSocketOf(const QString &entry)
{
    // After the five-character prefix, the rest is comma-separated key=value pairs, and the first
    // path or abstract pair wins. For example, "unix:guid=ab,path=/run/bus" gives the file socket
    // /run/bus. A pair with no '=' or with an empty key is skipped.
    if (!entry.startsWith(QLatin1String("unix:")))
        return std::nullopt;
    for (const QString &pair : entry.mid(5).split(QLatin1Char(','))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(equals);
        const QString value =
            QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(equals + 1).toUtf8()));
        if (equals > 0 && key == QLatin1String("path"))
            return TUnixSocket{value, false};
        if (equals > 0 && key == QLatin1String("abstract"))
            return TUnixSocket{value, true};
    }
    return std::nullopt;
}

// A NUL byte, then SASL EXTERNAL with our uid in hex-encoded decimal.
QByteArray AuthRequest()
{
    // For uid 1000, the decimal text "1000" hex-encodes to "31303030".
    return QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(getuid()).toHex() + "\r\n";
}

bool IsHex(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

enum class TProbe
{
    Serves,
    Silent,
    Refused, // answered, but not with OK: REJECTED, ERROR, garbage, a line without end
    Closed,
    Abandoned,
};

struct TProbeResult
{
    TProbe Kind;
    QString Detail;
};

TProbeResult ProbeDaemon(const TUnixSocket &target, std::chrono::milliseconds bound,
                         TBoundedWait &wait)
{
    QLocalSocket socket;
    if (target.Abstract)
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    // Qt's own buffer stops growing here too.
    socket.setReadBufferSize(kMaxAnswerLine);
    QByteArray answer;
    QString failure;
    bool ended = false;
    const auto end = [&] {
        ended = true;
        wait.Finish();
    };
    // The request is sent only once the socket has connected. Each handler below ends the caller's
    // wait through `end`, which also sets the `ended` flag that the wait checks.
    QObject::connect(&socket, &QLocalSocket::connected, &wait,
                     [&] { socket.write(AuthRequest()); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &wait, [&] {
        // Reads no more than the room left, so `answer` never grows past kMaxAnswerLine. The wait
        // ends at the first CRLF or when the buffer is full.
        answer += socket.read(kMaxAnswerLine - answer.size());
        if (answer.contains("\r\n") || answer.size() >= kMaxAnswerLine)
            end();
    });
    // Any socket error, including the daemon closing the connection, ends the wait and keeps the
    // socket's message for the Closed detail.
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &wait, [&] {
        failure = socket.errorString();
        end();
    });
    socket.connectToServer(target.Name);

    const TBoundedWait::TEnd how = wait.EnterUntil([&] { return ended; }, QDeadlineTimer(bound));
    // The handlers are cut off before the abort, so closing the socket cannot run them again.
    socket.disconnect();
    socket.abort();
    switch (how) {
    case TBoundedWait::TEnd::TimedOut:
        return {TProbe::Silent, QStringLiteral("silent")};
    case TBoundedWait::TEnd::Abandoned:
    case TBoundedWait::TEnd::Quitting:
    case TBoundedWait::TEnd::Refused:
        return {TProbe::Abandoned, QStringLiteral("abandoned")};
    case TBoundedWait::TEnd::Finished:
        break;
    }

    // A finished wait with nothing read counts as Closed. Bytes without a CRLF, as when all 512
    // bytes arrived, count as Refused. Otherwise only the first line is judged.
    const qsizetype lineEnd = answer.indexOf("\r\n");
    if (lineEnd < 0 && answer.isEmpty())
        return {TProbe::Closed, failure.isEmpty() ? QStringLiteral("closed") : failure};
    if (lineEnd < 0)
        return {TProbe::Refused, QStringLiteral("no line end in %1 bytes").arg(answer.size())};
    const QByteArrayView line = QByteArrayView(answer).first(lineEnd);
    if (line.startsWith("OK ") && line.size() == 3 + kGuidLength && IsHex(line.sliced(3)))
        return {TProbe::Serves, {}};
    // Percent-encoded: the daemon's bytes go to the log.
    return {TProbe::Refused,
            QStringLiteral("answered ") +
                QString::fromLatin1(line.first(std::min<qsizetype>(line.size(), kLoggedAnswer))
                                        .toByteArray()
                                        .toPercentEncoding(" "))};
}

} // namespace

QString SystemBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? kDefaultSystemBus : address;
}

TBusReach ReachBus(const QString &address, QDeadlineTimer deadline, TBoundedWait &wait)
{
    const QStringList entries = address.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Rounded up to whole seconds before any probe runs, so the BusSilent message names the full
    // bound the search was given.
    const auto whole = std::chrono::ceil<std::chrono::seconds>(deadline.remainingTimeAsDuration());
    QStringList failures;
    bool anySilent = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::optional<TUnixSocket> target = UnixSocketOf(entries[i]);
        if (!target) {
            failures << entries[i] + QStringLiteral(": not a unix socket");
            continue;
        }
        // A daemon that serves answers at once; a silent one must not use up the others' time.
        const auto share =
            std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()) /
            (entries.size() - i);
        // Each entry gets an equal part of the time still left, and unusable entries still ahead
        // count in the split. With 9000 ms left and three entries, the first gets 3000 ms. If it
        // stays silent, the second gets 6000 / 2 = 3000 ms; if it is refused at once, the second
        // gets about 4500 ms.
        const TProbeResult probe = ProbeDaemon(*target, share, wait);
        switch (probe.Kind) {
        case TProbe::Serves:
            return {TClockResult::Success(), entries[i]};
        case TProbe::Abandoned:
            // An abandoned probe ends the whole search without trying the later entries.
            return {TClockResult::Failure(
                        TClockKind::Abandoned,
                        QStringLiteral("bus daemon at %1 abandoned").arg(target->Name)),
                    {}};
        case TProbe::Silent:
            anySilent = true;
            break;
        case TProbe::Refused:
        case TProbe::Closed:
            break;
        }
        failures << target->Name + QStringLiteral(": ") + probe.Detail;
    }
    const QString detail = QStringLiteral("no daemon serving at %1 (%2)")
                               .arg(address, failures.join(QStringLiteral("; ")));
    // A single silent daemon is enough to report BusSilent with the rounded bound. When every
    // entry was unusable, refused or closed, the result is NoBus.
    if (anySilent)
        return {TClockResult::Failure(TClockKind::BusSilent, detail, {clockcause::Seconds(whole)}),
                {}};
    return {TClockResult::Failure(TClockKind::NoBus, detail), {}};
}
