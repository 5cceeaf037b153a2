// Setting the clock through the password prompt, with the real components: polkitd with
// Debian's rules, pkttyagent answering as a user would, systemd-timedated with a preloaded
// library that records the clock change instead of making it, a stand-in service manager,
// and the window run as a throw-away administrator. All of it lives in this program's own
// mount and network namespaces, and nothing in it may hold CAP_SYS_TIME.

#include "ClockCauses.h"
#include "ClockKindText.h"
#include "ClockPrivilege.h"
#include "PasswordAgent.h"
#include "PrivateNamespaces.h"
#include "PrivateSystemBus.h"
#include "RealPolkit.h"
#include "RealTimedated.h"
#include "ServiceManagerStandIn.h"
#include "StandardBusPath.h"
#include "SystemClock.h"
#include "Texts.h"
#include "ThrowawayAdmin.h"
#include "TimedateClock.h"
#include "ToolPath.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <optional>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Name of root's own connection to the private bus. It is opened in initTestCase and dropped by
// name in cleanupTestCase.
const QString kRootConnection = QStringLiteral("quorvel-polkit-root");
// Address of the socket at the standard system bus path. Root and the services use it explicitly,
// while Run removes it from the window's environment.
const QString kStandardAddress = QStringLiteral("unix:path=") + kStandardSystemBusSocket;
// Bound on each wait for the driver, both for its first line and for its exit. It is passed to
// QTRY as a count of milliseconds, 60000.
constexpr std::chrono::milliseconds kDriverTimeout = 60s;
// How far the time handed to the kernel may stray from the server's time carried on.
constexpr std::chrono::milliseconds kCarryBound = 50ms;

// Set in main before QApplication exists. initTestCase skips when it holds kRootNotPrivate and
// fails on any other non-empty text.
QString gNamespaces; // why the private namespaces could not be made; empty when made

// What one click of "時間設定" gave.
struct TRun
{
    // Text after "status " in the driver's output, compared with texts::kSetOk or
    // texts::kSetFailed.
    QString Status;
    // Text after "cause ", compared with clockcause::CauseText for the expected kind.
    QString Cause;
    QString Kind;                        // its name, as the clock answered the window
    // Both this and ReadAt come from one "asked <us> <us>" line. They stay empty when the driver
    // printed no such line.
    std::optional<TClockInstant> Asked;  // the server's time the window asked for
    std::optional<TClockInstant> ReadAt; // the computer's clock at the reading
    // Read from the record file that the preloaded library writes, after the driver has ended.
    QList<std::pair<TClockInstant, TClockInstant>> Set; // requested, the clock at the request
    std::chrono::milliseconds Took{0};                  // from the click to the program's end
    QString Output;                                     // all the program wrote
};

// Builds an instant from a count of microseconds, so 1'500'000 gives 1.5 s.
TClockInstant Microseconds(qlonglong count)
{
    return TClockInstant{std::chrono::microseconds{count}};
}

} // namespace

// Needed so the optional answer can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(std::optional<TPasswordAgent::TAnswer>)

class tst_Polkit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void prompt_data();
    void prompt();
    void closingWhileThePromptIsOpen();

private:
    QString StartServices(bool withPolkit);
    TRun Run(const std::optional<TPasswordAgent::TAnswer> &answer, const QStringList &arguments);
    QList<std::pair<TClockInstant, TClockInstant>> Recorded() const;

    TPrivateSystemBus FBus;
    // Starts as an unconnected object with an empty name and is replaced by the real connection in
    // initTestCase.
    QDBusConnection FRootBus{QString()};
    TServiceManagerStandIn FServiceManager;
    TThrowawayAdmin FAdmin;
    TRealPolkit FPolkit;
    TRealTimedated FTimedated;
    TPasswordAgent FAgent;
    QTemporaryDir FWork;
    // Path of the driver's copy inside FWork, the program the throw-away user actually runs.
    QString FDriver;
};

void tst_Polkit::initTestCase()
{
    if (MayHoldClockPrivilege(getpid()))
        QSKIP("this process may hold CAP_SYS_TIME and setpriv could not drop it");
    if (geteuid() != 0)
        QSKIP("needs root: a private mount namespace, a throw-away user, a bus at its standard "
              "path");
    if (gNamespaces == QLatin1String(kRootNotPrivate))
        QSKIP(kRootNotPrivate);
    QVERIFY2(gNamespaces.isEmpty(), qPrintable(gNamespaces));
    // Each pair is whether the program was not found, and the package named in the skip message.
    for (const auto &[missing, why] :
         {std::pair{TRealTimedated::Program().isEmpty(), "systemd-timedated (package systemd)"},
          std::pair{TRealPolkit::Program().isEmpty(), "polkitd (package polkitd)"},
          std::pair{TPasswordAgent::Program().isEmpty(), "pkttyagent (package polkitd)"},
          std::pair{FindTool(QStringLiteral("setpriv")).isEmpty(), "setpriv (util-linux)"}}) {
        if (missing)
            QSKIP(qPrintable(QStringLiteral("not installed: ") + QLatin1String(why)));
    }

    QString error = FBus.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = PlaceAtStandardPath(FBus.Address());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Sets the address in this process's environment. Run takes it out again for the window.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", kStandardAddress.toUtf8());
    FRootBus = QDBusConnection::connectToBus(kStandardAddress, kRootConnection);
    QVERIFY(FRootBus.isConnected());
    // servicePid answers 0 when the pid is unknown, which fails the check below rather than
    // passing it.
    const uint busDaemon = FRootBus.interface()->servicePid(QStringLiteral("org.freedesktop.DBus"));
    QVERIFY2(busDaemon != 0 && ClockPrivilegeGoneForGood(static_cast<pid_t>(busDaemon)),
             "the bus daemon may hold CAP_SYS_TIME");
    QVERIFY2(FServiceManager.Publish(FRootBus), qPrintable(FRootBus.lastError().message()));

    error = FAdmin.Create();
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The user cannot reach the build tree in every checkout, so it runs a copy.
    QVERIFY(FWork.isValid());
    // Owner rwx and others r-x, so the throw-away user can enter the directory and read the copied
    // driver, but not write there.
    QVERIFY(QFile::setPermissions(FWork.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadOther |
                                                    QFile::ExeOther));
    FDriver = FWork.filePath(QStringLiteral("polkit_driver"));
    QVERIFY(QFile::copy(QStringLiteral(QUORVEL_POLKIT_DRIVER), FDriver));
}

// Runs after every test function and row. Removing the record means the next Recorded starts from
// nothing rather than from the previous row's changes.
void tst_Polkit::cleanup()
{
    FAgent.Stop();
    FTimedated.Stop();
    FPolkit.Stop();
    QFile::remove(FWork.filePath(QStringLiteral("record")));
}

void tst_Polkit::cleanupTestCase()
{
    // This object's reference to the named connection is given up before the connection is dropped
    // by name, and both happen before the bus stops.
    FRootBus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(kRootConnection);
    FBus.Stop();
}

// polkitd starts before timedated when asked for. The "no polkit service" row passes false, so
// timedated finds no authorisation service.
QString tst_Polkit::StartServices(bool withPolkit)
{
    if (withPolkit) {
        if (QString error = FPolkit.Start(FRootBus); !error.isEmpty())
            return error;
    }
    // Only timedated gets the recording library.
    qputenv("LD_PRELOAD", QUORVEL_CLOCK_RECORDER);
    qputenv("QUORVEL_CLOCK_RECORD", QFile::encodeName(FWork.filePath(QStringLiteral("record"))));
    const QString error = FTimedated.Start(kStandardAddress, FRootBus);
    qunsetenv("LD_PRELOAD");
    qunsetenv("QUORVEL_CLOCK_RECORD");
    return error;
}

// Each record line holds four space-separated fields: seconds and nanoseconds of the requested
// time, then of the clock at the request. "12 345678000 12 400000000" gives the pair 12'345'678 us
// and 12'400'000 us. A missing file gives an empty list, and lines with any other field count,
// such as the empty one after the last newline, are skipped.
QList<std::pair<TClockInstant, TClockInstant>> tst_Polkit::Recorded() const
{
    QList<std::pair<TClockInstant, TClockInstant>> set;
    QFile file(FWork.filePath(QStringLiteral("record")));
    if (!file.open(QIODevice::ReadOnly))
        return set;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4)
            continue;
        const auto instant = [&](int at) {
            return Microseconds(fields[at].toLongLong() * 1'000'000 +
                                fields[at + 1].toLong() / 1000);
        };
        set.append({instant(0), instant(2)});
    }
    return set;
}

// Runs the window as the administrator, with an agent answering as told (none: no agent),
// and clicks "時間設定" once the agent is registered.
TRun tst_Polkit::Run(const std::optional<TPasswordAgent::TAnswer> &answer,
                     const QStringList &arguments)
{
    TRun run;
    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The window reaches the bus at its standard path, as on a desktop.
    environment.remove(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"));
    // Root's runtime directory is taken out along with the bus address, and HOME becomes the
    // user's.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("HOME"), FAdmin.Home());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(environment);
    driver.setWorkingDirectory(FAdmin.Home());
    // The child is sent SIGKILL if the thread that started it ends, so a crashed test leaves no
    // window behind.
    driver.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // setpriv runs the copy as the throw-away user with AsUserOptions, followed by the test's own
    // arguments.
    driver.start(FindTool(QStringLiteral("setpriv")), TThrowawayAdmin::AsUserOptions()
                                                          << FDriver << arguments);
    // QTRY macros return from the enclosing function on failure, which must return void, so they
    // run inside a lambda. currentTestFailed then tells whether the wait timed out.
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(driver.canReadLine() || driver.state() == QProcess::NotRunning,
                                 kDriverTimeout.count());
    }();
    if (QTest::currentTestFailed())
        return run;
    // The driver's first line must be "ready". If the driver ended without it, the message shows
    // whatever it did print plus its standard error.
    const QByteArray ready = driver.readLine();
    if (ready != "ready\n") {
        QTest::qFail(qPrintable(QStringLiteral("the window did not start: ") +
                                QString::fromUtf8(ready + driver.readAllStandardError())),
                     __FILE__, __LINE__);
        return run;
    }
    if (MayHoldClockPrivilege(static_cast<pid_t>(driver.processId()))) {
        QTest::qFail("the window may hold CAP_SYS_TIME", __FILE__, __LINE__);
        return run;
    }
    // Without an answer no agent starts, which is the "no agent" and "no polkit service" case. The
    // agent is tied to the driver's pid and the user's uid.
    if (answer) {
        const QString error = FAgent.Start(driver.processId(), TThrowawayAdmin::AsUserOptions(),
                                           TThrowawayAdmin::kUid, *answer);
        if (!error.isEmpty() || MayHoldClockPrivilege(static_cast<pid_t>(FAgent.Pid()))) {
            QTest::qFail(qPrintable(QStringLiteral("no agent: ") + error), __FILE__, __LINE__);
            return run;
        }
    }

    // Started just before the click, so Took covers the click to the driver's exit, not its
    // startup.
    QElapsedTimer clicked;
    clicked.start();
    driver.write("set\n");
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(driver.state() == QProcess::NotRunning, kDriverTimeout.count());
    }();
    run.Took = std::chrono::milliseconds(clicked.elapsed());
    // Only standard output is parsed; standard error is kept in Output for diagnosis.
    const QByteArray output = driver.readAllStandardOutput();
    run.Output = QString::fromUtf8(output + driver.readAllStandardError());
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(QLatin1String("asked "))) {
            const QStringList fields = text.split(u' ');
            // fields.value gives an empty string past the end, so a short "asked" line yields
            // instants of 0 rather than leaving them empty.
            run.Asked = Microseconds(fields.value(1).toLongLong());
            run.ReadAt = Microseconds(fields.value(2).toLongLong());
        } else if (text.startsWith(QLatin1String("kind "))) {
            run.Kind = text.mid(5);
        } else if (text.startsWith(QLatin1String("status "))) {
            run.Status = text.mid(7);
        } else if (text.startsWith(QLatin1String("cause "))) {
            run.Cause = text.mid(6);
        }
    }
    run.Set = Recorded();
    return run;
}

// kind is what the window must report. The rows cover success after short and long prompts,
// refusal, no agent, no polkit, automatic sync and an unanswered prompt.
void tst_Polkit::prompt_data()
{
    QTest::addColumn<bool>("polkit");
    QTest::addColumn<bool>("syncOn");
    QTest::addColumn<std::optional<TPasswordAgent::TAnswer>>("answer");
    QTest::addColumn<TClockKind>("kind"); // Ok: the clock is set

    using TAnswer = TPasswordAgent::TAnswer;
    const QString password = TThrowawayAdmin::kPassword;
    const auto agent = [](TAnswer answer) { return std::optional<TAnswer>(answer); };

    QTest::newRow("right password after 3 s")
        << true << false << agent({.Delay = 3s, .Line = password}) << TClockKind::Ok;
    QTest::newRow("right password after 10 s")
        << true << false << agent({.Delay = 10s, .Line = password}) << TClockKind::Ok;
    QTest::newRow("wrong password")
        << true << false << agent({.Delay = 200ms, .Line = QStringLiteral("wrong")})
        << TClockKind::PasswordDeclined;
    QTest::newRow("cancelled, end of input")
        << true << false << agent({.Delay = 200ms, .Line = std::nullopt})
        << TClockKind::PasswordDeclined;
    QTest::newRow("no agent") << true << false << std::optional<TAnswer>()
                              << TClockKind::NoPasswordAgent;
    QTest::newRow("no polkit service")
        << false << false << std::optional<TAnswer>() << TClockKind::NoAuthorisationService;
    // An agent with the right password is present, yet the row expects AutomaticSync, and prompt
    // checks that the agent was never asked.
    QTest::newRow("automatic sync on")
        << true << true << agent({.Line = password}) << TClockKind::AutomaticSync;
    // timedated gives up on its own after 25 s.
    QTest::newRow("prompt left open")
        << true << false << agent({.Line = std::nullopt, .Silent = true})
        << TClockKind::ServiceSilent;
}

void tst_Polkit::prompt()
{
    QFETCH(bool, polkit);
    QFETCH(bool, syncOn);
    QFETCH(std::optional<TPasswordAgent::TAnswer>, answer);
    QFETCH(TClockKind, kind);

    // Only the silent row is slow; it runs when QUORVEL_SLOW_TESTS is set.
    if (answer && answer->Silent && qEnvironmentVariableIsEmpty("QUORVEL_SLOW_TESTS"))
        QSKIP("waits 25 s for timedated to give up; set QUORVEL_SLOW_TESTS=1 to run it");
    // Set before the services start, so timedated sees the NTP unit in this state.
    FServiceManager.NtpUnitActive = syncOn;
    const QString error = StartServices(polkit);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const TRun run = Run(answer, {});
    if (QTest::currentTestFailed())
        return;
    const QString diagnosis =
        QStringLiteral("\nagent: %1\ntimedated: %2").arg(FAgent.Transcript(), FTimedated.Log());

    // Every row, failing or not, must report the time asked for and the reading.
    QVERIFY2(run.Asked && run.ReadAt, qPrintable(diagnosis));
    QVERIFY2(run.Kind == QLatin1String(KindName(kind)), qPrintable(run.Kind + diagnosis));
    if (kind != TClockKind::Ok) {
        QCOMPARE(run.Status, QString::fromUtf8(texts::kSetFailed));
        // Only ServiceSilent carries a field in its cause: TTimedateClock::kReplyTimeout in
        // seconds.
        const QStringList fields =
            kind == TClockKind::ServiceSilent
                ? QStringList{clockcause::Seconds(TTimedateClock::kReplyTimeout)}
                : QStringList{};
        QCOMPARE(run.Cause, clockcause::CauseText(kind, fields));
        QVERIFY(run.Set.isEmpty());
        // Automatic sync refuses before anyone is asked for a password.
        QCOMPARE(FAgent.Prompted(), answer && !syncOn);
        return;
    }

    QCOMPARE(run.Status, QString::fromUtf8(texts::kSetOk));
    QCOMPARE(run.Set.size(), 1);
    const auto [requested, clockThen] = run.Set.front();
    // Time from the reading to the change. It must be at least the agent's delay, e.g. 3 s in the
    // first row.
    const auto waited = clockThen - *run.ReadAt;
    QVERIFY2(
        waited >= answer->Delay,
        qPrintable(QStringLiteral("the change came %1 ms after the reading")
                       .arg(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()) +
                   diagnosis));
    // The server's time, carried on by the time the prompt took.
    const auto carried = *run.Asked + waited;
    // If the server said 1000.000 s and the prompt took 3.200 s, carried is 1003.200 s. A
    // requested 1003.210 s gives a stray of 10 ms, inside ±50 ms.
    const auto stray = std::chrono::duration_cast<std::chrono::microseconds>(requested - carried);
    // The loopback server answers the current time, to the whole second.
    const auto behind =
        std::chrono::duration_cast<std::chrono::microseconds>(clockThen - requested);
    qInfo("prompt %lld ms; set minus the carried server time %lld us; real time minus set %lld us",
          static_cast<long long>(
              std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()),
          static_cast<long long>(stray.count()), static_cast<long long>(behind.count()));
    QVERIFY(stray < kCarryBound && stray > -kCarryBound);
    QVERIFY(behind > -kCarryBound && behind < 1s + kCarryBound);
}

void tst_Polkit::closingWhileThePromptIsOpen()
{
    constexpr auto kCloseAfter = 1500ms;
    constexpr auto kAnswerAfter = 4s;
    FServiceManager.NtpUnitActive = false;
    const QString error = StartServices(true);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The driver receives 1500 as its argument, while the agent holds the right password back for
    // 4 s.
    const TRun run =
        Run(TPasswordAgent::TAnswer{.Delay = kAnswerAfter, .Line = TThrowawayAdmin::kPassword},
            {QString::number(kCloseAfter.count())});
    if (QTest::currentTestFailed())
        return;
    // The program ended with the window, long before anyone answered the prompt.
    QVERIFY2(run.Took < kAnswerAfter, qPrintable(FAgent.Transcript()));
    // Nothing is set, not even once the password comes.
    QTest::qWait(std::chrono::duration_cast<std::chrono::milliseconds>(kAnswerAfter + 2s).count());
    const QString diagnosis =
        QStringLiteral("ended %1 ms after the click: %2\nagent: %3\ntimedated: %4")
            .arg(run.Took.count())
            .arg(run.Output, FAgent.Transcript(), FTimedated.Log());
    // Proves the request did reach the agent before the window closed, so the empty record is not
    // just a request that never left.
    QVERIFY2(FAgent.Prompted(), qPrintable(diagnosis));
    QVERIFY2(Recorded().isEmpty(), qPrintable(diagnosis));
}

int main(int argc, char *argv[])
{
    // Called first, before the namespace or root checks.
    RestartWithoutClockPrivilege(argv);
    // While the process has one thread; as anyone but root the tests skip.
    if (geteuid() == 0 && !MayHoldClockPrivilege(getpid()))
        gNamespaces = EnterPrivateNamespaces();
    QApplication application(argc, argv);
    tst_Polkit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_polkit.moc"
