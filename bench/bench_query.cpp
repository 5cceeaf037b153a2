// Wall time of one time query through TNMTime, against a plain blocking socket
// client doing the same exchange and against rdate as a whole process, all on
// one loopback server in the same run; how long a refused port takes to fail; and
// how long a name takes whose first address stays silent while the second answers,
// against the same name with only the answering address.

#include "LoopbackAddress.h"
#include "NMTime.h"
#include "ScriptedTimeServer.h"
#include "SilentListener.h"
#include "ToolPath.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kQueries = 200;
constexpr int kRdateRuns = 50;
constexpr int kRefusedRuns = 50;
constexpr int kDualRuns = 8;      // each waits out one attempt delay, about 250 ms
constexpr quint8 kSilentHost = 3; // 127.0.0.3, beside the server on 127.0.0.2
constexpr int kWarmUps = 5;
constexpr int kBenchTimeOutMs = 2000;
constexpr double kTargetRatio = 1.5;
constexpr double kRefusedTargetMs = 50.0;
// The silent address may cost one attempt delay, not the connection time-out.
constexpr double kDualTargetMs = TPowersock::kAttemptDelay.count() + 100.0;
constexpr qsizetype kAnswerBytes = 4;

struct TTiming
{
    std::vector<double> Ms;
    int Failures = 0;

    double percentile(double p) const
    {
        if (Ms.empty())
            return 0.0;
        std::vector<double> sorted = Ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<size_t>(p * double(sorted.size() - 1) + 0.5)];
    }
    double median() const { return percentile(0.5); }
};

// Runs once and adds the wall time; false counts as a failure.
void TimeOnce(TTiming &timing, const std::function<bool()> &run)
{
    QElapsedTimer clock;
    clock.start();
    const bool ok = run();
    timing.Ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    if (!ok)
        ++timing.Failures;
}

// The same exchange with nothing but blocking calls: connect, read four bytes, close.
bool BlockingQuery(quint16 port, quint32 &value)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in address = LoopbackAddress(port);
    unsigned char answer[kAnswerBytes];
    qsizetype got = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        while (got < kAnswerBytes) {
            const ssize_t n = ::recv(fd, answer + got, kAnswerBytes - got, 0);
            if (n <= 0)
                break;
            got += n;
        }
    }
    ::close(fd);
    if (got < kAnswerBytes)
        return false;
    value = quint32(answer[0]) << 24 | quint32(answer[1]) << 16 | quint32(answer[2]) << 8 |
            quint32(answer[3]);
    return true;
}

bool TnmQuery(TNMTime &client, quint32 &value)
{
    try {
        value = client.TimeInt();
        return true;
    } catch (const ESockError &) {
        return false;
    }
}

// rdate -p only prints; its output goes to /dev/null.
bool RunRdate(const QByteArray &path, quint16 port)
{
    const QByteArray portText = QByteArray::number(port);
    char *argv[] = {const_cast<char *>(path.constData()),
                    const_cast<char *>("-p"),
                    const_cast<char *>("-o"),
                    const_cast<char *>(portText.constData()),
                    const_cast<char *>("127.0.0.1"),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A stand-in resolver: the name always gives these addresses.
TResolver Answering(const QList<QHostAddress> &addresses)
{
    return [addresses](const QString &) { return addresses; };
}

void PrintRow(const char *name, const TTiming &timing, const TTiming *baseline)
{
    std::printf("%-34s %5zu %9.3f %9.3f %6d", name, timing.Ms.size(), timing.median(),
                timing.percentile(0.9), timing.Failures);
    if (baseline)
        std::printf("   %5.2fx", timing.median() / baseline->median());
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TScriptedTimeServer server;
    if (!server.IsListening()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }

    TNMTime client;
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = server.Port();
    client.TimeOut = kBenchTimeOutMs;
    client.Spacing = {}; // each run measures one query, not the wait between two

    quint32 viaClient = 0;
    quint32 viaBlocking = 0;
    for (int i = 0; i < kWarmUps; ++i) {
        TnmQuery(client, viaClient);
        BlockingQuery(server.Port(), viaBlocking);
    }

    // Interleaved, so drift in the machine's load hits both alike.
    TTiming tnm;
    TTiming blocking;
    for (int i = 0; i < kQueries; ++i) {
        TimeOnce(tnm, [&] { return TnmQuery(client, viaClient); });
        TimeOnce(blocking, [&] { return BlockingQuery(server.Port(), viaBlocking); });
    }

    TTiming rdate;
    const QString rdatePath = FindTool(QStringLiteral("rdate"));
    if (!rdatePath.isEmpty()) {
        const QByteArray path = rdatePath.toLocal8Bit();
        for (int i = 0; i < kRdateRuns; ++i)
            TimeOnce(rdate, [&] { return RunRdate(path, server.Port()); });
    }

    TNMTime refusedClient;
    refusedClient.Host = QStringLiteral("127.0.0.1");
    refusedClient.Port = TScriptedTimeServer::UnusedPort();
    refusedClient.TimeOut = kBenchTimeOutMs;
    refusedClient.Spacing = {}; // each run measures one query, not the wait between two
    TTiming refused;
    for (int i = 0; i < kRefusedRuns; ++i)
        TimeOnce(refused, [&] {
            quint32 ignored = 0;
            return !TnmQuery(refusedClient, ignored); // here a failure is the success
        });

    // The named cases on 127.0.0.2 and a silent 127.0.0.3 at the same port.
    TScriptedTimeServer named("127.0.0.2");
    const TSilentListener silent(kSilentHost, named.Port());
    const bool dualReady = named.IsListening() && silent.IsSilent();
    const QHostAddress answering(QStringLiteral("127.0.0.2"));
    const QHostAddress quiet(QStringLiteral("127.0.0.3"));
    TNMTime namedClient;
    namedClient.Host = QStringLiteral("time.quorvel.test");
    namedClient.Port = named.Port();
    namedClient.TimeOut = kBenchTimeOutMs;
    namedClient.Spacing = {}; // each run measures one query, not the wait between two
    TTiming single;
    TTiming dual;
    if (dualReady) {
        for (int i = 0; i < kDualRuns; ++i) {
            quint32 ignored = 0;
            namedClient.Resolver = Answering({answering});
            TimeOnce(single, [&] { return TnmQuery(namedClient, ignored); });
            namedClient.Resolver = Answering({quiet, answering});
            TimeOnce(dual, [&] { return TnmQuery(namedClient, ignored); });
        }
    }

    std::printf("time query on 127.0.0.1:%u, server connections %d\n", unsigned(server.Port()),
                server.Connections());
    std::printf("spacing between connections to one server: %lld ms here (the program's %lld ms "
                "would time the wait, not the query)\n",
                static_cast<long long>(client.Spacing.count()),
                static_cast<long long>(TNMTime::kDefaultSpacing.count()));
    std::printf("%-34s %5s %9s %9s %6s   %s\n", "", "runs", "median ms", "p90 ms", "failed",
                "vs blocking");
    PrintRow("blocking POSIX client", blocking, nullptr);
    PrintRow("TNMTime::TimeInt", tnm, &blocking);
    if (rdate.Ms.empty())
        std::printf("%-34s not installed\n", "rdate -p (whole process)");
    else
        PrintRow("rdate -p (whole process)", rdate, &blocking);
    PrintRow("TNMTime, refused port (to fail)", refused, nullptr);

    std::printf("\n%-34s %5s %9s %9s %6s   %s\n", "name with", "runs", "median ms", "p90 ms",
                "failed", "vs one address");
    if (dualReady) {
        PrintRow("one answering address", single, nullptr);
        PrintRow("silent address, then answering", dual, &single);
    } else {
        std::printf("%-34s cannot make a silent address here\n", "silent address, then answering");
    }

    const double ratio = tnm.median() / blocking.median();
    std::printf("\nTNMTime / blocking median ratio %.2f (aim <= %.1f): %s\n", ratio, kTargetRatio,
                ratio <= kTargetRatio ? "ok" : "above aim");
    std::printf("refused port median %.3f ms (aim < %.0f ms): %s\n", refused.median(),
                kRefusedTargetMs, refused.median() < kRefusedTargetMs ? "ok" : "above aim");
    if (dualReady)
        std::printf("silent-then-answering median %.1f ms (aim < %.0f ms): %s\n", dual.median(),
                    kDualTargetMs, dual.median() < kDualTargetMs ? "ok" : "above aim");
    std::printf("answers agree: %s\n",
                std::abs(qint64(viaBlocking) - qint64(viaClient)) <= 1 ? "yes" : "no");
    const int failures =
        tnm.Failures + blocking.Failures + refused.Failures + single.Failures + dual.Failures;
    return failures == 0 ? 0 : 1;
}
