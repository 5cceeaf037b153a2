// Start-up: process start to the first paint of its window, and peak memory (VmHWM) a few
// seconds after start, for Quorvel's window against two baselines of the same size, each
// started as a new process, interleaved in the same run:
//   a bare Qt window (Qt Widgets alone), the same window with Japanese text in the two
//   design faces (the floor), and Quorvel's own start with its first query refused, and
//   answered, on loopback.
//   bench_startup [runs]      prints medians and ratios (memory: the median of 5 starts)

#include "ScriptedTimeServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kDefaultRuns = 30;
constexpr int kMemoryRuns = 5;
constexpr int kChildTimeoutMs = 30'000;
// When peak memory is read, counted from the start: the first query and the first ticks of
// the live clock have happened by then.
constexpr int kMemoryAtMs = 3000;

struct TCase
{
    const char *Name;
    QString Program;
    QStringList Arguments;
    std::vector<double> Ms;
    std::vector<double> PeakMb;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// VmHWM of a running process, in MB.
double PeakMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Starts the case's program; times its first paint, or, with `memory`, reads its peak
// memory kMemoryAtMs after the start. The child is ended either way.
void Run(TCase &c, bool memory)
{
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(c.Program, c.Arguments);
    if (!child.waitForReadyRead(kChildTimeoutMs)) {
        std::fprintf(stderr, "%s showed no window\n", c.Name);
        return;
    }
    if (!memory) {
        c.Ms.push_back(timer.nsecsElapsed() / 1e6);
    } else {
        QThread::msleep(
            static_cast<unsigned long>(std::max<qint64>(0, kMemoryAtMs - timer.elapsed())));
        c.PeakMb.push_back(PeakMb(child.processId()));
    }
    child.kill();
    child.waitForFinished(kChildTimeoutMs);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(3, atoi(argv[1])) : kDefaultRuns;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TScriptedTimeServer server;
    const QString answering = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(TScriptedTimeServer::UnusedPort());
    const QString dir = QCoreApplication::applicationDirPath();
    const QString window = dir + QStringLiteral("/startup_window");
    const QString quorvel = dir + QStringLiteral("/startup_quorvel");

    std::vector<TCase> cases{
        {"bare Qt window", window, {QStringLiteral("bare")}, {}, {}},
        {"two design faces", window, {QStringLiteral("faces")}, {}, {}},
        {"Quorvel (first query refused)", quorvel, {closed}, {}, {}},
        {"Quorvel with first refresh", quorvel, {answering}, {}, {}},
    };
    Run(cases[0], false); // warm the page cache
    cases[0].Ms.clear();
    for (int i = 0; i < runs; ++i)
        for (TCase &c : cases) // interleaved, so drift hits every case alike
            Run(c, false);
    for (int i = 0; i < kMemoryRuns; ++i)
        for (TCase &c : cases)
            Run(c, true);

    const double baseline = Median(cases[0].Ms);
    const double floorMb = Median(cases[1].PeakMb);
    std::printf("platform: %s; %d starts each for time, %d for peak memory (VmHWM at %d ms)\n",
                qgetenv("QT_QPA_PLATFORM").constData(), runs, kMemoryRuns, kMemoryAtMs);
    std::printf("%-32s %9s %8s %8s %9s %10s\n", "case", "median ms", "max ms", "ratio", "peak MB",
                "vs faces");
    for (const TCase &c : cases)
        std::printf("%-32s %9.1f %8.1f %7.2fx %9.1f %9.2fx\n", c.Name, Median(c.Ms),
                    c.Ms.empty() ? -1.0 : *std::max_element(c.Ms.begin(), c.Ms.end()),
                    Median(c.Ms) / baseline, Median(c.PeakMb), Median(c.PeakMb) / floorMb);
    return 0;
}
