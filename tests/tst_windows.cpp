// The Windows build under Wine: the time client against loopback peers that the Linux side
// started (their ports come in QUORVEL_PEERS, see support/wine_peers.py), the window's
// commands on the fake clock, the real SetSystemTime refused for want of the right, and
// 時間設定 for a program started normally: not elevated (a stand-in, since Wine's user is
// always elevated), through the real confirmation and the real helper, or a stand-in
// confirmation.

#include "ClockCauses.h"
#include "ClockKindText.h"
#include "ElevationStandIns.h"
#include "FakeSystemClock.h"
#include "HelperClock.h"
#include "NMTime.h"
#include "SettableSample.h"
#include "StatusBar.h"
#include "TestForm.h"
#include "Texts.h"
#include "TimeQuery.h"
#include "UntQuorvel.h"
#include "WindowsClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <optional>

namespace {
// Top bit set and four distinct bytes, as the peers send it: sign and byte-order slips show.
constexpr quint32 kAnswer = 0x80A1B2C3u;
constexpr int kShortTimeOutMs = 300;
constexpr int kPatientTimeOutMs = 2000;
// Scheduling slack on either side of a time-out; Wine adds its own.
constexpr qint64 kEarlyMs = 30;
constexpr qint64 kLateMs = 700;
// ERROR_CANCELLED: the user declined the administrator's confirmation.
constexpr unsigned long kDeclined = 1223;

enum class TConfirmation
{
    Real,     // ShellExecuteEx runas, which Wine grants without asking
    Declined, // a stand-in that answers kDeclined
};

// "answer=41234,short=41235,..." as the peer script prints it.
QHash<QString, quint16> Peers()
{
    QHash<QString, quint16> ports;
    const QString text = qEnvironmentVariable("QUORVEL_PEERS");
    for (const QString &pair : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(u'=');
        if (parts.size() == 2)
            ports.insert(parts[0], parts[1].toUShort());
    }
    return ports;
}

// One query of `host` with its own client.
TOutcome Query(const QString &host, int timeOutMs)
{
    TNMTime client;
    client.Host = host;
    client.TimeOut = timeOutMs;
    return Query(client);
}
} // namespace

Q_DECLARE_METATYPE(TConfirmation)

class tst_Windows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void answer_data();
    void answer();
    void failure_data();
    void failure();
    void setClockCommandReachesTheClock();
    void systemClockRefusesWithoutTheRight();
    void setClockThroughTheHelper_data();
    void setClockThroughTheHelper();
    void closeDuringTheConfirmationEndsItAtOnce();
    void confirmationLeftOpenTimesOut();

private:
    // %answer and the like in a host text stand for that peer's port.
    QString Host(QString text) const;

    QHash<QString, quint16> FPeers;
};

void tst_Windows::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    FPeers = Peers();
    for (const char *peer : {"answer", "answer6", "now", "ahead", "short", "refused", "silent"})
        QVERIFY2(FPeers.value(QString::fromLatin1(peer)) != 0,
                 "QUORVEL_PEERS lacks a peer; scripts/windows --test starts them");
}

QString tst_Windows::Host(QString text) const
{
    for (auto peer = FPeers.cbegin(); peer != FPeers.cend(); ++peer)
        text.replace(u'%' + peer.key() + u'$', QString::number(peer.value()));
    return text;
}

void tst_Windows::answer_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("IPv4 literal") << "127.0.0.1:%answer$";
    QTest::newRow("IPv6 literal") << "[::1]:%answer6$";
    // localhost has both families; whichever the resolver puts first, one of them answers.
    QTest::newRow("name with an address of each family") << "localhost:%answer$";
}

void tst_Windows::answer()
{
    QFETCH(QString, host);
    // Winsock starts with the first lookup, and a second query must find it still running.
    for (int round = 0; round < 2; ++round) {
        const TOutcome outcome = Query(Host(host), kPatientTimeOutMs);
        QVERIFY2(outcome.Value == kAnswer, outcome.Describe());
    }
}

void tst_Windows::failure_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("waitsForTimeOut");
    QTest::addColumn<QString>("cause");
    QTest::newRow("three bytes then close")
        << "127.0.0.1:%short$" << false << QStringLiteral("3 バイト");
    QTest::newRow("refused") << "127.0.0.1:%refused$" << false
                             << QStringLiteral("接続を拒否されました");
    QTest::newRow("silent") << "127.0.0.1:%silent$" << true << QStringLiteral("への接続が 0.3 秒");
}

void tst_Windows::failure()
{
    QFETCH(QString, host);
    QFETCH(bool, waitsForTimeOut);
    QFETCH(QString, cause);

    const TOutcome outcome = Query(Host(host), kShortTimeOutMs);
    QVERIFY2(!outcome.Value, outcome.Describe());
    if (waitsForTimeOut)
        QVERIFY2(outcome.Ms >= kShortTimeOutMs - kEarlyMs, outcome.Describe());
    QVERIFY2(outcome.Ms < kShortTimeOutMs + kLateMs, outcome.Describe());
    QVERIFY2(outcome.Error.contains(cause), outcome.Describe());
}

void tst_Windows::setClockCommandReachesTheClock()
{
    using namespace std::chrono;
    TFakeSystemClock::TLog log;
    const std::unique_ptr<TForm1> form = MakeTestForm(Host("127.0.0.1:%now$"), log);
    QCOMPARE(form->sbStatus->SimpleText(), QString::fromUtf8(texts::kReadOk));

    const auto before = floor<seconds>(system_clock::now());
    QTest::mouseClick(form->btnSet, Qt::LeftButton);
    const auto after = system_clock::now();

    QCOMPARE(form->sbStatus->SimpleText(), QString::fromUtf8(texts::kSetOk));
    QCOMPARE(log.Instants.size(), 1);
    // The peer sends this machine's time, so the set instant lies within the click.
    QVERIFY(log.Instants.first() >= before - 1s && log.Instants.first() <= after + 1s);
}

void tst_Windows::systemClockRefusesWithoutTheRight()
{
    // Wine refuses SetSystemTime with ERROR_PRIVILEGE_NOT_HELD when it lacks CAP_SYS_TIME,
    // and scripts/windows runs it only so.
    // Elevated under Wine, so the program calls SetSystemTime itself, with no confirmation:
    // the helper's refusal would be another kind.
    const TClockResult result = CreateSystemClock()->SetSystemTime(SettableTime());
    QVERIFY(!result.Ok);
    QCOMPARE(result.Kind, TClockKind::NoPrivilege);
}

void tst_Windows::setClockThroughTheHelper_data()
{
    QTest::addColumn<TConfirmation>("confirmation");
    QTest::addColumn<bool>("helperThere");
    QTest::addColumn<TClockKind>("kind");
    QTest::addColumn<QStringList>("fields");

    // Wine starts the helper without asking, and refuses it the clock without CAP_SYS_TIME
    // (ERROR_PRIVILEGE_NOT_HELD).
    QTest::newRow("the helper refused the clock")
        << TConfirmation::Real << true << TClockKind::HelperFailed << QStringList{"1314"};
    QTest::newRow("the confirmation declined")
        << TConfirmation::Declined << true << TClockKind::ConfirmationDeclined << QStringList{};
    QTest::newRow("no helper") << TConfirmation::Real << false << TClockKind::HelperMissing
                               << QStringList{THelperClock::HelperName()};
}

// A program started normally sets the clock through the helper, and the window names why
// it did not. The peer is an hour ahead: Wine reports a setting to the time its clock
// already shows as done, even without the right.
void tst_Windows::setClockThroughTheHelper()
{
    QFETCH(TConfirmation, confirmation);
    QFETCH(bool, helperThere);
    QFETCH(TClockKind, kind);
    QFETCH(QStringList, fields);

    std::shared_ptr<IElevation> elevation;
    if (confirmation == TConfirmation::Real)
        elevation = std::make_shared<TNotElevated>();
    else
        elevation = std::make_shared<TStandInConfirmation>(kDeclined);
    const QString helper = helperThere
                               ? THelperClock::HelperBesideProgram()
                               : QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                          QStringLiteral("/no-such-folder/") +
                                                          THelperClock::HelperName());
    auto clock = std::make_unique<TWindowsClock>(elevation, helper);
    const std::unique_ptr<TForm1> form = MakeTestForm(Host("127.0.0.1:%ahead$"), std::move(clock));

    QTest::mouseClick(form->btnSet, Qt::LeftButton);
    QCOMPARE(form->sbStatus->SimpleText(), QString::fromUtf8(texts::kSetFailed));
    QCOMPARE(form->sbStatus->Cause(), clockcause::CauseText(kind, fields));
}

// "終　了" while the confirmation is still open ends the command and the window at once;
// the confirmation is left to itself.
void tst_Windows::closeDuringTheConfirmationEndsItAtOnce()
{
    const auto confirmation = std::make_shared<TStandInConfirmation>(kDeclined, false);
    const std::unique_ptr<TForm1> form = MakeTestForm(
        Host("127.0.0.1:%ahead$"),
        std::make_unique<TWindowsClock>(confirmation, THelperClock::HelperBesideProgram()));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QElapsedTimer sinceClose;
    QTimer closer;
    connect(&closer, &QTimer::timeout, form.get(), [&] {
        if (*confirmation->Starts == 1 && !sinceClose.isValid()) {
            sinceClose.start();
            form->close();
        }
    });
    closer.start(10);
    QTest::mouseClick(form->btnSet, Qt::LeftButton);

    QVERIFY(sinceClose.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 500);
    QVERIFY2(sinceClose.elapsed() < 500, QByteArray::number(sinceClose.elapsed()));
    QCOMPARE(form->sbStatus->Cause(), clockcause::CauseText(TClockKind::Abandoned));
    confirmation->Release->store(true);
}

void tst_Windows::confirmationLeftOpenTimesOut()
{
    using namespace std::chrono_literals;
    const auto confirmation = std::make_shared<TStandInConfirmation>(kDeclined, false);
    TWindowsClock clock(confirmation, THelperClock::HelperBesideProgram(), 1s);

    QElapsedTimer elapsed;
    elapsed.start();
    const TClockResult result = clock.SetSystemTime(SettableTime());
    const qint64 ms = elapsed.elapsed();
    confirmation->Release->store(true);

    QCOMPARE(result.Kind, TClockKind::HelperSilent);
    QCOMPARE(result.Cause, clockcause::CauseText(TClockKind::HelperSilent, {"1"}));
    QVERIFY2(ms >= 1000 - kEarlyMs && ms < 1000 + kLateMs, QByteArray::number(ms));
}

QTEST_MAIN(tst_Windows)
#include "tst_windows.moc"
