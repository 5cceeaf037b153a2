// The system-clock layer. The real clock is never set: the D-Bus backend talks
// to a stand-in on a private bus, and this program runs without CAP_SYS_TIME, so
// the direct backend and the clock that chooses between them are only ever refused.

#include "ClockCauses.h"
#include "ClockKindText.h"
#include "ClockPrivilege.h"
#include "LogCapture.h"
#include "PosixClock.h"
#include "SettableSample.h"
#include "SystemClock.h"
#include "TimedateClock.h"
#include "TimedateStandIn.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// 2002-10-09 16:19:44 UTC
constexpr TClockInstant kKnownInstant{std::chrono::seconds{1'034'180'384}};

// A silent stand-in must outlast this, a normal answer must not come near it.
constexpr std::chrono::milliseconds kShortTimeout = 300ms;
constexpr std::chrono::milliseconds kQuitDelay = 100ms;
const qlonglong kSettableUsec = SettableInstant().time_since_epoch().count();

// Skips the tests that reach clock_settime, or the clock that may choose it. /proc is
// read rather than the code under test, so a fault in HasClockPrivilege() cannot let a
// test reach the real clock.
constexpr char kMayHoldPrivilege[] =
    "this process may hold CAP_SYS_TIME and setpriv could not drop it";

// What the user reads: one Japanese sentence. Besides digits, only names a user may type
// or look up are in Latin letters; the system's own words go to the log.
bool IsOneJapaneseSentence(const QString &cause)
{
    QString rest = cause;
    for (const char *name : {"timedatectl set-ntp false", "CAP_SYS_TIME",
                             "org.freedesktop.timedate1", "polkit", "QuorvelSetClock.exe"})
        rest.remove(QLatin1String(name));
    if (!rest.endsWith(QChar(u'。')) || rest.count(QChar(u'。')) != 1)
        return false;
    return std::none_of(rest.cbegin(), rest.cend(),
                        [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); });
}

// A unix socket file whose listener has gone, as a crashed daemon leaves it: connecting is
// refused.
bool LeaveDeadSocket(const QString &path)
{
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = socket >= 0 && bind(socket, reinterpret_cast<const sockaddr *>(&address),
                                           sizeof address) == 0;
    if (socket >= 0)
        close(socket);
    return bound;
}

qint64 RealtimeSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

} // namespace

enum class TUnreachable
{
    NobodyOwnsName,
    NobodyOwnsNameAtAddress,
    DaemonGone,
    NoSocketAtAddress,
    NoUnixSocketInAddress,
    NoAnswer,
};
Q_DECLARE_METATYPE(TUnreachable)

// Which clock a test drives: the D-Bus backend given the private bus's address, the clock
// CreateSystemClock() makes, which reaches the private bus through DBUS_SYSTEM_BUS_ADDRESS,
// or clock_settime, which the kernel refuses this process.
enum class TBackend
{
    Timedate,
    Created,
    Posix,
};
Q_DECLARE_METATYPE(TBackend)
Q_DECLARE_METATYPE(TClockInstant)

class tst_Clock : public QObject
{
    Q_OBJECT

public:
    tst_Clock()
    {
        // Until the private bus is up, Qt's system bus leads nowhere.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-no-bus");
    }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void causeSentence_data();
    void causeSentence();
    void everyKindHasItsOwnSentence();

    void settableRange_data();
    void settableRange();

    void timedateSendsOffsetFromTheReading();
    void timedateRefusal_data();
    void timedateRefusal();
    void timedateUnreachable_data();
    void timedateUnreachable();
    void failureLoggedOnceWithTheSystemsWords_data();
    void failureLoggedOnceWithTheSystemsWords();
    void timedateGivesUpWhenApplicationQuits();
    void abandon_data();
    void abandon();
    void standInRefusesAsTheRealService_data();
    void standInRefusesAsTheRealService();

    void unprivilegedProcessUsesTimedate();
    void posixClockRefusedWithoutPrivilege_data();
    void posixClockRefusedWithoutPrivilege();

private:
    TTimedateTestBus FBus;
    // Only for asking the stand-in itself; the clock makes its own connections.
    QDBusConnection FClient{QString()};
    QDBusConnection FServer{QString()};
    TTimedateStandIn FStandIn;
};

void tst_Clock::initTestCase()
{
    const QString error = FBus.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", FBus.Address().toUtf8());

    FServer = FBus.Connect(QStringLiteral("quorvel-standin"));
    FClient = FBus.Connect(QStringLiteral("quorvel-client"));
    QVERIFY(FServer.isConnected());
    QVERIFY(FClient.isConnected());
    QVERIFY(FStandIn.Publish(FServer));
    // An authorisation service is on the bus, as on a desktop: a refusal is its answer.
    QVERIFY(FServer.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));
}

void tst_Clock::init()
{
    FStandIn.Reset();
    if (!FServer.interface()->isServiceRegistered(TTimedateStandIn::kService))
        QVERIFY(FServer.registerService(TTimedateStandIn::kService));
}

void tst_Clock::cleanupTestCase()
{
    FClient = QDBusConnection(QString());
    FServer = QDBusConnection(QString());
    FBus.Stop();
}

void tst_Clock::causeSentence_data()
{
    QTest::addColumn<TClockKind>("kind");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("words"); // what the user must read in it

    using namespace std::chrono;
    const auto row = [](TClockKind kind, const QStringList &fields, const QStringList &words) {
        QTest::newRow(KindName(kind)) << kind << fields << words;
    };
    const auto s = [](const char16_t *text) { return QString::fromUtf16(text); };
    row(TClockKind::BeforeBuildDay, {clockcause::Day(2026y / 5 / 10)},
        {s(u"作成日 2026-05-10 より前"), s(u"設定しません")});
    row(TClockKind::TooFarAhead, {clockcause::Years(years{15}), clockcause::Day(2041y / 5 / 10)},
        {s(u"15 年後の 2041-05-10 より先"), s(u"設定しません")});
    row(TClockKind::UnknownServerTime, {}, {s(u"知らない"), s(u"0"), s(u"設定しません")});
    row(TClockKind::NoClock, {}, {s(u"設定できません")});
    row(TClockKind::NoPrivilege, {}, {s(u"権限がありません")});
    row(TClockKind::NoCapSysTime, {}, {s(u"権限"), s(u"CAP_SYS_TIME")});
    row(TClockKind::PasswordDeclined, {}, {s(u"権限"), s(u"パスワード")});
    row(TClockKind::NoPasswordAgent, {}, {s(u"権限"), s(u"エージェント")});
    row(TClockKind::NoAuthorisationService, {}, {s(u"polkit"), s(u"変更できません")});
    row(TClockKind::AutomaticSync, {},
        {s(u"自動時刻同期"), s(u"timedatectl set-ntp false"), s(u"日付と時刻の設定")});
    row(TClockKind::NoBus, {}, {s(u"時刻サービス"), s(u"システムバスに届きません")});
    row(TClockKind::BusSilent, {clockcause::Seconds(5500ms)},
        {s(u"時刻サービス"), s(u"5 秒以内に応答しません")});
    row(TClockKind::BusLost, {}, {s(u"時刻サービス"), s(u"接続が切れました")});
    row(TClockKind::NoTimeService, {}, {s(u"org.freedesktop.timedate1 がありません")});
    // Only what is known: no word of the clock being set, a prompt left open or not.
    row(TClockKind::ServiceSilent, {clockcause::Seconds(30s)},
        {s(u"時刻サービス"), s(u"30 秒以内"), s(u"返事がありません"), s(u"パスワードの確認")});
    row(TClockKind::Abandoned, {}, {s(u"終了"), s(u"待つのをやめました")});
    row(TClockKind::TimeRejected, {}, {s(u"時刻サービス"), s(u"不正")});
    row(TClockKind::ServiceRefused, {}, {s(u"時刻サービス"), s(u"拒否しました")});
    row(TClockKind::SystemRefused, {}, {s(u"システムが"), s(u"拒否しました")});
    row(TClockKind::ConfirmationDeclined, {},
        {s(u"ユーザー アカウント制御"), s(u"許可されなかった")});
    row(TClockKind::HelperMissing, {QStringLiteral("QuorvelSetClock.exe")},
        {s(u"補助プログラム QuorvelSetClock.exe が"), s(u"同じフォルダーにありません")});
    row(TClockKind::HelperNotStarted, {clockcause::Code(740)},
        {s(u"補助プログラムを起動できませんでした"), s(u"コード 740")});
    row(TClockKind::HelperSilent, {clockcause::Seconds(30s)},
        {s(u"管理者の確認"), s(u"30 秒以内に終わりませんでした")});
    row(TClockKind::HelperFailed, {clockcause::Code(1314)},
        {s(u"補助プログラムが時計を設定できませんでした"), s(u"コード 1314")});
}

// What the user reads for each way a request fails.
void tst_Clock::causeSentence()
{
    QFETCH(TClockKind, kind);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, words);

    const TClockResult result = TClockResult::Failure(kind, QStringLiteral("detail"), fields);
    QVERIFY(!result.Ok);
    QCOMPARE(result.Kind, kind);
    QCOMPARE(result.Cause, clockcause::CauseText(kind, fields));
    QVERIFY2(IsOneJapaneseSentence(result.Cause), qPrintable(result.Cause));
    QVERIFY2(!result.Cause.contains(u'%'), qPrintable(result.Cause));
    QVERIFY2(!result.Cause.contains(QStringLiteral("detail")), qPrintable(result.Cause));
    for (const QString &word : words)
        QVERIFY2(result.Cause.contains(word), qPrintable(result.Cause));
}

// Two kinds sharing a sentence would tell the user the same thing of two failures.
void tst_Clock::everyKindHasItsOwnSentence()
{
    QSet<QString> seen;
    for (const TClockKind kind : kClockKinds) {
        const QString sentence = clockcause::CauseText(kind);
        QCOMPARE(sentence.isEmpty(), kind == TClockKind::Ok);
        QVERIFY2(!seen.contains(sentence), KindName(kind));
        seen.insert(sentence);
    }
    QCOMPARE(TClockResult::Success().Kind, TClockKind::Ok);
}

void tst_Clock::settableRange_data()
{
    QTest::addColumn<TBackend>("backend");
    QTest::addColumn<TClockInstant>("instant");
    QTest::addColumn<TClockKind>("kind"); // Ok: the backend is asked

    using namespace std::chrono;
    const TClockKind beforeBuild = TClockKind::BeforeBuildDay;
    const TClockKind tooFar = TClockKind::TooFarAhead;
    const TClockKind asked = TClockKind::Ok;
    const TClockInstant floor = quorvel::ClockFloor(quorvel::BuildDay());
    const TClockInstant ceiling = quorvel::ClockCeiling(quorvel::BuildDay());
    const struct
    {
        const char *Name;
        TClockInstant Instant;
        TClockKind Kind;
    } edges[] = {
        {"2002", kKnownInstant, beforeBuild},
        {"last second before the build day", floor - 1s, beforeBuild},
        // The floor is the build day's first second, not the day after.
        {"build day's first second", floor, asked},
        {"15 years on", ceiling, asked},
        {"a second past 15 years on", ceiling + 1s, tooFar},
        {"last year a record may carry", TClockInstant{sys_days{30827y / 12 / 31}} + 86'399'999ms,
         tooFar},
    };
    for (const auto &[backend, name] :
         {std::pair{TBackend::Timedate, "timedate1"}, std::pair{TBackend::Created, "created clock"},
          std::pair{TBackend::Posix, "clock_settime"}})
        for (const auto &edge : edges)
            QTest::addRow("%s, %s", name, edge.Name) << backend << edge.Instant << edge.Kind;
}

// As the window does: the rule decides, and only a time that passed it reaches a clock.
void tst_Clock::settableRange()
{
    QFETCH(TBackend, backend);
    QFETCH(TClockInstant, instant);
    QFETCH(TClockKind, kind);
    // With CAP_SYS_TIME these would reach clock_settime.
    if (backend != TBackend::Timedate && MayHoldClockPrivilege(getpid()))
        QSKIP(kMayHoldPrivilege);

    std::unique_ptr<ISystemClock> clock;
    switch (backend) {
    case TBackend::Timedate:
        clock = std::make_unique<TTimedateClock>(FBus.Address());
        break;
    case TBackend::Created:
        clock = CreateSystemClock();
        break;
    case TBackend::Posix:
        clock = std::make_unique<TPosixClock>();
        break;
    }
    // Read a second before the time: timedated is asked to move the clock by that.
    const qint64 before = RealtimeSeconds();
    const TClockResult result = SetClockFrom(
        *clock, quorvel::TSettableDecision::ForInstant(instant, quorvel::BuildDay()), instant - 1s);
    const qint64 after = RealtimeSeconds();

    QVERIFY2(after >= before && after - before < 5,
             qPrintable(QStringLiteral("clock moved from %1 to %2").arg(before).arg(after)));
    if (kind != TClockKind::Ok) {
        QVERIFY(!result.Ok);
        QCOMPARE(result.Kind, kind);
        QVERIFY(FStandIn.Calls.isEmpty());
    } else if (backend == TBackend::Posix) {
        QVERIFY(!result.Ok);
        QCOMPARE(result.Kind, TClockKind::NoCapSysTime);
    } else {
        QVERIFY2(result.Ok, qPrintable(result.Cause));
        QCOMPARE(FStandIn.Calls.size(), 1);
        QCOMPARE(FStandIn.Calls.front().UsecUtc, qlonglong{1'000'000});
    }
}

// timedated applies the request only after the password prompt, so it carries how far the
// server's time was ahead of the computer's clock when the answer came in.
void tst_Clock::timedateSendsOffsetFromTheReading()
{
    TTimedateClock clock(FBus.Address());
    QCOMPARE(clock.BackendName(), QStringLiteral("timedate1"));
    QVERIFY(clock.SetSystemTime(SettableTime(), SettableInstant() - 2'345'678us).Ok);

    QCOMPARE(FStandIn.Calls.size(), 1);
    const TTimedateStandIn::TCall &call = FStandIn.Calls.front();
    QCOMPARE(call.UsecUtc, qlonglong{2'345'678});
    QCOMPARE(call.Relative, true);
    QCOMPARE(call.Interactive, true);
    QCOMPARE(call.InteractiveAuthorizationAllowed, true);
}

void tst_Clock::timedateRefusal_data()
{
    QTest::addColumn<bool>("syncOn");
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<TClockKind>("kind");

    const QString dbus = QStringLiteral("org.freedesktop.DBus.Error.");
    QTest::newRow("automatic sync on") << true << QString() << TClockKind::AutomaticSync;
    QTest::newRow("password declined or wrong")
        << false << dbus + QStringLiteral("AccessDenied") << TClockKind::PasswordDeclined;
    QTest::newRow("no password agent")
        << false << dbus + QStringLiteral("InteractiveAuthorizationRequired")
        << TClockKind::NoPasswordAgent;
    QTest::newRow("password prompt left open")
        << false << dbus + QStringLiteral("NoReply") << TClockKind::ServiceSilent;
    QTest::newRow("time refused as invalid")
        << false << dbus + QStringLiteral("InvalidArgs") << TClockKind::TimeRejected;
    QTest::newRow("unknown error")
        << false << QStringLiteral("org.example.Quorvel.Error.Unexpected")
        << TClockKind::ServiceRefused;
}

void tst_Clock::timedateRefusal()
{
    QFETCH(bool, syncOn);
    QFETCH(QString, errorName);
    QFETCH(TClockKind, kind);

    FStandIn.Ntp = syncOn;
    FStandIn.ErrorName = errorName;
    TTimedateClock clock(FBus.Address());
    const TClockResult result = clock.SetSystemTime(SettableTime());
    QVERIFY(!result.Ok);
    QCOMPARE(result.Kind, kind);
    // A prompt left open is told with the bound the service was given.
    const QStringList fields = kind == TClockKind::ServiceSilent
                                   ? QStringList{clockcause::Seconds(TTimedateClock::kReplyTimeout)}
                                   : QStringList{};
    QCOMPARE(result.Cause, clockcause::CauseText(kind, fields));
    // The refusal came from the service, not from failing to reach it.
    QCOMPARE(FStandIn.Calls.size(), 1);
}

void tst_Clock::timedateUnreachable_data()
{
    QTest::addColumn<TUnreachable>("scenario");
    QTest::addColumn<TClockKind>("kind");

    QTest::newRow("nobody owns the name")
        << TUnreachable::NobodyOwnsName << TClockKind::NoTimeService;
    QTest::newRow("nobody owns the name, bus reached by address")
        << TUnreachable::NobodyOwnsNameAtAddress << TClockKind::NoTimeService;
    QTest::newRow("connection refused: a daemon's socket left behind")
        << TUnreachable::DaemonGone << TClockKind::NoBus;
    QTest::newRow("no socket at the address")
        << TUnreachable::NoSocketAtAddress << TClockKind::NoBus;
    QTest::newRow("address without a unix socket")
        << TUnreachable::NoUnixSocketInAddress << TClockKind::NoBus;
    QTest::newRow("no answer in time") << TUnreachable::NoAnswer << TClockKind::ServiceSilent;
}

void tst_Clock::timedateUnreachable()
{
    QFETCH(TUnreachable, scenario);
    QFETCH(TClockKind, kind);

    QTemporaryDir socketDir;
    std::unique_ptr<TTimedateClock> clock;
    switch (scenario) {
    case TUnreachable::NobodyOwnsName:
        QVERIFY(FServer.unregisterService(TTimedateStandIn::kService));
        // As the program makes it: the bus through DBUS_SYSTEM_BUS_ADDRESS.
        clock = std::make_unique<TTimedateClock>();
        break;
    case TUnreachable::NobodyOwnsNameAtAddress:
        QVERIFY(FServer.unregisterService(TTimedateStandIn::kService));
        clock = std::make_unique<TTimedateClock>(FBus.Address());
        break;
    case TUnreachable::DaemonGone: {
        const QString path = socketDir.filePath(QStringLiteral("system_bus_socket"));
        QVERIFY(LeaveDeadSocket(path));
        clock = std::make_unique<TTimedateClock>(QStringLiteral("unix:path=") + path);
        break;
    }
    case TUnreachable::NoSocketAtAddress:
        clock = std::make_unique<TTimedateClock>(
            QStringLiteral("unix:path=/nonexistent/quorvel-no-bus"));
        break;
    case TUnreachable::NoUnixSocketInAddress:
        // Never contacted: only unix sockets are tried.
        clock = std::make_unique<TTimedateClock>(QStringLiteral("tcp:host=127.0.0.1,port=9"));
        break;
    case TUnreachable::NoAnswer:
        FStandIn.Silent = true;
        clock = std::make_unique<TTimedateClock>(FBus.Address(), kShortTimeout);
        break;
    }

    const TClockResult result = clock->SetSystemTime(SettableTime());
    QVERIFY(!result.Ok);
    QCOMPARE(result.Kind, kind);
    // Every field of the sentence filled in, the silent service's bound included.
    QVERIFY2(!result.Cause.contains(u'%'), qPrintable(result.Cause));
}

void tst_Clock::failureLoggedOnceWithTheSystemsWords_data()
{
    QTest::addColumn<QString>("errorName"); // empty: the bus is not reached
    QTest::addColumn<QString>("detail");    // in the log, not in the cause
    QTest::addColumn<TClockKind>("kind");

    const QString noBus = QStringLiteral("/nonexistent/quorvel-no-bus");
    const QString unexpected = QStringLiteral("org.example.Quorvel.Error.Unexpected");
    QTest::newRow("service's error name") << unexpected << unexpected << TClockKind::ServiceRefused;
    QTest::newRow("bus address") << QString() << noBus << TClockKind::NoBus;
}

void tst_Clock::failureLoggedOnceWithTheSystemsWords()
{
    QFETCH(QString, errorName);
    QFETCH(QString, detail);
    QFETCH(TClockKind, kind);

    FStandIn.ErrorName = errorName;
    TTimedateClock clock(errorName.isEmpty() ? QStringLiteral("unix:path=") + detail
                                             : FBus.Address());
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.clock.info=true"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const TLogCapture log("quorvel.clock");
    const TClockResult result = clock.SetSystemTime(SettableTime());

    QVERIFY(!result.Ok);
    QCOMPARE(result.Kind, kind);
    QVERIFY2(!result.Cause.contains(detail), qPrintable(result.Cause));
    const QStringList logged = log.Texts();
    // Once, with the kind, its sentence and the system's own words after them.
    QCOMPARE(logged.size(), 1);
    const QRegularExpression line(QStringLiteral("^timedate1 did not set the clock: %1 %2 -- .*%3")
                                      .arg(QLatin1String(KindName(kind)),
                                           QRegularExpression::escape(clockcause::CauseText(kind)),
                                           QRegularExpression::escape(detail)));
    QVERIFY2(line.match(logged.front()).hasMatch(), qPrintable(logged.front()));
}

void tst_Clock::timedateGivesUpWhenApplicationQuits()
{
    // The user's password prompt is still open when the application quits.
    FStandIn.Silent = true;
    TTimedateClock clock(FBus.Address());
    std::optional<TClockResult> result;
    QTimer::singleShot(0, this, [&] { result = clock.SetSystemTime(SettableTime()); });
    QTimer::singleShot(kQuitDelay, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();

    QVERIFY(result.has_value());
    QCOMPARE(result->Ok, false);
    QCOMPARE(result->Kind, TClockKind::Abandoned);
    QCOMPARE(FStandIn.Calls.size(), 1);
}

void tst_Clock::abandon_data()
{
    QTest::addColumn<TBackend>("backend");
    QTest::addColumn<bool>("whileWaiting"); // else before the request

    QTest::newRow("timedate1, password prompt open") << TBackend::Timedate << true;
    QTest::newRow("created clock, password prompt open") << TBackend::Created << true;
    QTest::newRow("timedate1, nothing running yet") << TBackend::Timedate << false;
}

// The window abandons the request when it is being closed.
void tst_Clock::abandon()
{
    QFETCH(TBackend, backend);
    QFETCH(bool, whileWaiting);
    if (backend == TBackend::Created && MayHoldClockPrivilege(getpid()))
        QSKIP(kMayHoldPrivilege);

    const std::unique_ptr<ISystemClock> clock =
        backend == TBackend::Timedate ? std::make_unique<TTimedateClock>(FBus.Address())
                                      : CreateSystemClock();
    if (whileWaiting) {
        FStandIn.Silent = true;
        QTimer::singleShot(kQuitDelay, this, [&] { clock->Abandon(); });
        const TClockResult result = clock->SetSystemTime(SettableTime());
        QVERIFY(!result.Ok);
        QCOMPARE(result.Kind, TClockKind::Abandoned);
        FStandIn.Silent = false;
    } else {
        clock->Abandon();
    }

    // An abandoned request, or an abandon with nothing running, leaves the next one alone.
    QVERIFY(clock->SetSystemTime(SettableTime()).Ok);
    QCOMPARE(FStandIn.Calls.size(), 1 + int(whileWaiting));
}

void tst_Clock::standInRefusesAsTheRealService_data()
{
    QTest::addColumn<qlonglong>("usecUtc");
    QTest::addColumn<bool>("syncOn");
    QTest::addColumn<QString>("errorName");

    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    const QString syncOn = QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled");
    QTest::newRow("the epoch itself") << 0LL << false << invalid;
    QTest::newRow("before the epoch") << -1'000'000LL << false << invalid;
    QTest::newRow("sync on") << kSettableUsec << true << syncOn;
    // The sync state is checked first, as the real service does.
    QTest::newRow("the epoch, sync on") << 0LL << true << syncOn;
    QTest::newRow("first microsecond after the epoch") << 1LL << false << QString();
}

// The stand-in answers what the backend can never send (its floor keeps it from times
// near 1970), so it is driven here directly.
void tst_Clock::standInRefusesAsTheRealService()
{
    QFETCH(qlonglong, usecUtc);
    QFETCH(bool, syncOn);
    QFETCH(QString, errorName);

    FStandIn.Ntp = syncOn;
    QDBusMessage call =
        QDBusMessage::createMethodCall(TTimedateStandIn::kService, TTimedateStandIn::kPath,
                                       TTimedateStandIn::kService, QStringLiteral("SetTime"));
    call << usecUtc << false << false;
    // The stand-in answers on this thread, so wait without blocking it.
    const QDBusPendingCall reply = FClient.asyncCall(call);
    QTRY_VERIFY(reply.isFinished());
    QCOMPARE(reply.isError() ? reply.error().name() : QString(), errorName);

    QDBusMessage get = QDBusMessage::createMethodCall(
        TTimedateStandIn::kService, TTimedateStandIn::kPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << TTimedateStandIn::kService << QStringLiteral("NTP");
    const QDBusPendingCall ntp = FClient.asyncCall(get);
    QTRY_VERIFY(ntp.isFinished());
    QVERIFY(!ntp.isError());
    const QVariant value = ntp.reply().arguments().value(0);
    QCOMPARE(qvariant_cast<QDBusVariant>(value).variant().toBool(), syncOn);
}

void tst_Clock::unprivilegedProcessUsesTimedate()
{
    if (MayHoldClockPrivilege(getpid()))
        QSKIP(kMayHoldPrivilege);
    QVERIFY(!HasClockPrivilege());

    // DBUS_SYSTEM_BUS_ADDRESS leads to the private bus, so this reaches the stand-in.
    const std::unique_ptr<ISystemClock> clock = CreateSystemClock();
    QCOMPARE(clock->BackendName(), QStringLiteral("timedate1"));
    QVERIFY(clock->SetSystemTime(SettableTime(), SettableInstant() + 3s).Ok);
    QCOMPARE(FStandIn.Calls.size(), 1);
    QCOMPARE(FStandIn.Calls.front().UsecUtc, qlonglong{-3'000'000});
}

void tst_Clock::posixClockRefusedWithoutPrivilege_data()
{
    QTest::addColumn<bool>("aimAtNow");
    QTest::addColumn<TClockInstant>("instant");
    QTest::addColumn<TClockKind>("kind"); // which check stopped it: the kernel's or ours

    const TClockKind kernel = TClockKind::NoCapSysTime;
    QTest::newRow("days after the build") << false << SettableInstant() << kernel;
    QTest::newRow("current time") << true << TClockInstant{} << kernel;
    QTest::newRow("before the build day") << false << kKnownInstant << TClockKind::BeforeBuildDay;
}

void tst_Clock::posixClockRefusedWithoutPrivilege()
{
    // Never reach clock_settime while the process could succeed.
    if (MayHoldClockPrivilege(getpid()))
        QSKIP(kMayHoldPrivilege);

    QFETCH(bool, aimAtNow);
    QFETCH(TClockInstant, instant);
    QFETCH(TClockKind, kind);
    if (aimAtNow)
        instant = std::chrono::floor<std::chrono::seconds>(ReadComputerClock());

    TPosixClock clock;
    QCOMPARE(clock.BackendName(), QStringLiteral("clock_settime"));
    const qint64 before = RealtimeSeconds();
    const TClockResult result =
        SetClockFrom(clock, quorvel::TSettableDecision::ForInstant(instant, quorvel::BuildDay()));
    const qint64 after = RealtimeSeconds();
    QVERIFY(!result.Ok);
    QCOMPARE(result.Kind, kind);
    QVERIFY2(after >= before && after - before < 5,
             qPrintable(QStringLiteral("clock moved from %1 to %2").arg(before).arg(after)));
}

int main(int argc, char *argv[])
{
    RestartWithoutClockPrivilege(argv);
    QCoreApplication application(argc, argv);
    tst_Clock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clock.moc"
