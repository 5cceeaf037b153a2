// The program ends at once when asked, even while a name lookup never answers: the
// test re-runs itself as a child whose resolver hangs, lets it quit, and times its exit.
// A resolver's failure reaches the log from the GUI thread only, never from the lookup's
// own thread, which may still run after main() has returned.

#include "LogCapture.h"
#include "NMTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Set in the child's environment: how long its query may wait, in ms.
constexpr const char *kChildTimeOutVariable = "QUORVEL_TEST_HANGING_LOOKUP_TIMEOUT";
constexpr int kQuitAfterMs = 300;
constexpr const char *kQuitting = "quitting";
constexpr int kStartMs = 10000; // the child's own start-up, not what is measured
constexpr qint64 kExitWithinMs = 1000;

// How the child reports the kind its query failed with.
QByteArray ChildFailureLine(TSockFailure failure)
{
    return "failure " + QByteArray::number(int(failure)) + '\n';
}

// The child: one query whose lookup never answers, then the user quits.
int RunChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TNMTime client;
    client.Host = QStringLiteral("hangs.quorvel.test");
    client.TimeOut = qEnvironmentVariableIntValue(kChildTimeOutVariable);
    client.Resolver = [](const QString &) -> TLookupAnswer {
        for (;;)
            std::this_thread::sleep_for(1h);
    };
    std::optional<TSockFailure> failure;
    QTimer::singleShot(0, &client, [&] {
        try {
            client.TimeInt();
        } catch (const ESockError &error) {
            failure = error.Kind();
        }
    });
    QTimer::singleShot(kQuitAfterMs, &app, [] {
        std::printf("%s\n", kQuitting);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    if (!failure)
        return EXIT_FAILURE;
    std::printf("%s\n", ChildFailureLine(*failure).constData());
    return EXIT_SUCCESS;
}

} // namespace

class tst_Lookup : public QObject
{
    Q_OBJECT

private slots:
    void programEndsWhileALookupHangs_data();
    void programEndsWhileALookupHangs();
    void failureIsLoggedOnTheGuiThread();
};

void tst_Lookup::failureIsLoggedOnTheGuiThread()
{
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.net.info=true"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const TLogCapture log("quorvel.net");
    TNMTime client;
    client.Host = QStringLiteral("nowhere.quorvel.test");
    client.TimeOut = 5000;
    client.Resolver = [](const QString &) {
        return TLookupAnswer({}, QStringLiteral("the resolver's own words"));
    };
    QVERIFY_THROWS_EXCEPTION(ESockError, client.TimeInt());

    const QList<TLogCapture::TLine> lines = log.Lines();
    const auto line = std::find_if(lines.cbegin(), lines.cend(), [](const TLogCapture::TLine &l) {
        return l.Text.contains(u"the resolver's own words");
    });
    QVERIFY2(line != lines.cend(), "the resolver's failure was not logged");
    QCOMPARE(line->Thread, QCoreApplication::instance()->thread());
}

void tst_Lookup::programEndsWhileALookupHangs_data()
{
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<TSockFailure>("failure");
    // Long enough that only the quitting ends the wait.
    QTest::newRow("quit while the query waits for the lookup")
        << 30000 << TSockFailure::Interrupted;
    // The lookup's thread is still blocked when the program ends.
    QTest::newRow("quit after the query gave up on the lookup")
        << 100 << TSockFailure::LookupTimedOut;
}

void tst_Lookup::programEndsWhileALookupHangs()
{
    QFETCH(int, timeOut);
    QFETCH(TSockFailure, failure);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildTimeOutVariable), QString::number(timeOut));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto stop = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    });
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted(kStartMs));

    QByteArray output;
    while (!output.contains(kQuitting) && child.waitForReadyRead(kStartMs))
        output += child.readAllStandardOutput();
    QVERIFY2(output.contains(kQuitting), output.constData());
    QElapsedTimer sinceQuit;
    sinceQuit.start();
    const bool ended = child.waitForFinished(int(kExitWithinMs));
    const qint64 ms = sinceQuit.elapsed();

    QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after quitting").arg(ms)));
    output += child.readAllStandardOutput();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == EXIT_SUCCESS, output.constData());
    QVERIFY2(output.contains(ChildFailureLine(failure)), output.constData());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildTimeOutVariable))
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    tst_Lookup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookup.moc"
