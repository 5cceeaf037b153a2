// System buses that hang or misbehave: one that accepts connections and never answers,
// daemons that answer the handshake wrongly, only once, or without end, and one that floods
// its client after a proper welcome. The window still appears and reads the time, setting
// the clock fails within the bound with its cause while the window stays live, and closing
// the window ends the wait at once. Qt's D-Bus thread, which a stuck connect would keep from
// ever ending, is never started. This program runs without CAP_SYS_TIME, so the clock it
// makes never reaches clock_settime.

#include "ClockCauses.h"
#include "ClockKindText.h"
#include "ClockPrivilege.h"
#include "NMTime.h"
#include "ScriptedTimeServer.h"
#include "ServerTime.h"
#include "SettableSample.h"
#include "StatusBar.h"
#include "StuckBus.h"
#include "SystemClock.h"
#include "TestForm.h"
#include "Texts.h"
#include "TimedateClock.h"
#include "TimedateStandIn.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Long enough for the wait to have begun; far below the bound.
constexpr std::chrono::milliseconds kCloseDelay = 300ms;
constexpr std::chrono::milliseconds kTick = 50ms;
// Generous: a live loop serves a 50 ms timer within a few ms; a blocked one not for seconds.
constexpr std::chrono::milliseconds kLongestLiveGap = 1s;
// Beyond the bound, for the loop's own scheduling.
constexpr std::chrono::milliseconds kBoundSlack = 1s;
// A stall a user would notice. Whatever the bus does, even a daemon that floods the window
// with messages, the window never stands still this long, and a click on it is served
// within it.
constexpr std::chrono::milliseconds kNoticeableStall = 200ms;
// How late a request may end after its bound, and after an abandon.
constexpr std::chrono::milliseconds kBoundOverrun = 500ms;
constexpr std::chrono::milliseconds kAbandonTakes = 100ms;
constexpr std::chrono::milliseconds kAbandonAfter = 1s;
// Shorter than the program's 30 s, to keep the test short. What is measured is how late the
// request ends after its bound, one slice of work and a turn of the loop, which does not
// grow with the bound; so the overrun allowed is the same as for 30 s.
constexpr std::chrono::milliseconds kFloodReplyTimeout = 3s;
// Far fewer than a flooding daemon sends in that time: the flood really came.
constexpr quint64 kFloodSignals = 10'000;

using TBehaviour = TStuckBus::TBehaviour;

// A timer ticking on the GUI thread, keeping the longest gap between its ticks.
class TLiveness
{
public:
    TLiveness()
    {
        QObject::connect(&FTicker, &QTimer::timeout, &FTicker, [this] {
            FLongestGap = std::max(FLongestGap, std::chrono::milliseconds(FSinceTick.restart()));
            ++FTicks;
        });
        FSinceTick.start();
        FTicker.start(kTick);
    }
    std::chrono::milliseconds LongestGap() const
    {
        return std::max(FLongestGap, std::chrono::milliseconds(FSinceTick.elapsed()));
    }
    int Ticks() const noexcept { return FTicks; }

private:
    QTimer FTicker;
    QElapsedTimer FSinceTick;
    std::chrono::milliseconds FLongestGap{0};
    int FTicks = 0;
};

// Qt names its D-Bus thread after the class that runs it.
bool DBusThreadRuns()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QDBus"))
            return true;
    }
    return false;
}

} // namespace

class tst_StuckBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void settingFailsWithinTheBoundWhileTheLoopRuns_data();
    void settingFailsWithinTheBoundWhileTheLoopRuns();
    void windowAppearsAndClosesWhileTheBusHangs_data();
    void windowAppearsAndClosesWhileTheBusHangs();
    void floodingDaemonCannotHoldTheLoop_data();
    void floodingDaemonCannotHoldTheLoop();
    void noDBusThreadWasStarted();
    // Last: its stand-in service starts Qt's D-Bus thread in this process.
    void laterEntryServesWhenTheFirstIsSilent();

private:
    TStuckBus FStuckBus;
    std::unique_ptr<TScriptedTimeServer> FServer;
};

void tst_StuckBus::initTestCase()
{
    if (MayHoldClockPrivilege(getpid()))
        QSKIP("this process may hold CAP_SYS_TIME and setpriv could not drop it");
    QVERIFY(FStuckBus.IsListening());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", FStuckBus.Address().toUtf8());
}

void tst_StuckBus::init()
{
    FServer = std::make_unique<TScriptedTimeServer>();
    QVERIFY(FServer->IsListening());
    TScriptedTimeServer::TScript script;
    script.Value = SettableAnswer();
    FServer->SetScript(script);
}

void tst_StuckBus::settingFailsWithinTheBoundWhileTheLoopRuns_data()
{
    QTest::addColumn<TBehaviour>("behaviour");
    QTest::addColumn<TClockKind>("kind");

    const TClockKind waited = TClockKind::BusSilent;
    const TClockKind noBus = TClockKind::NoBus;
    QTest::newRow("never answers") << TBehaviour::Silent << waited;
    QTest::newRow("OK, then silent") << TBehaviour::OkThenSilent << waited;
    QTest::newRow("answers the first connection only") << TBehaviour::FirstConnectionOnly << waited;
    QTest::newRow("garbage") << TBehaviour::Garbage << noBus;
    QTest::newRow("REJECTED") << TBehaviour::Rejected << noBus;
    QTest::newRow("an endless line") << TBehaviour::EndlessLine << noBus;
}

void tst_StuckBus::settingFailsWithinTheBoundWhileTheLoopRuns()
{
    QFETCH(const TBehaviour, behaviour);
    QFETCH(const TClockKind, kind);
    TStuckBus bus(behaviour);
    QVERIFY(bus.IsListening());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().toUtf8());

    const std::unique_ptr<ISystemClock> clock = CreateSystemClock();
    QCOMPARE(clock->BackendName(), QStringLiteral("timedate1"));

    QElapsedTimer elapsed;
    elapsed.start();
    const TLiveness liveness;
    // Other windows closing meanwhile, a combo box's list or a message box without a
    // parent, are no reason to give up: only the clock's Abandon() is.
    QWidget owner;
    auto *popup = new QWidget(&owner, Qt::Popup);
    QWidget messageBox;
    QTimer::singleShot(kCloseDelay, &owner, [&] {
        for (QWidget *window : {popup, &messageBox}) {
            window->show();
            window->close();
        }
    });
    const TClockResult result = clock->SetSystemTime(SettableTime());
    const std::chrono::milliseconds took(elapsed.elapsed());

    QVERIFY(!result.Ok);
    QCOMPARE(result.Kind, kind);
    // The user is told how long the bus was given.
    if (kind == TClockKind::BusSilent)
        QCOMPARE(result.Cause, clockcause::CauseText(
                                   kind, {clockcause::Seconds(TTimedateClock::kConnectTimeout)}));
    QVERIFY2(took < TTimedateClock::kConnectTimeout + kBoundSlack,
             qPrintable(QString::number(took.count())));
    // Timers kept firing during the wait: the event loop ran throughout, not just at its end.
    qInfo("longest GUI-thread stall: %lld ms in %lld ms",
          static_cast<long long>(liveness.LongestGap().count()),
          static_cast<long long>(took.count()));
    QVERIFY2(liveness.LongestGap() < kLongestLiveGap,
             qPrintable(QString::number(liveness.LongestGap().count())));
    QVERIFY2(liveness.Ticks() >= took / kTick / 2, qPrintable(QString::number(liveness.Ticks())));
}

void tst_StuckBus::windowAppearsAndClosesWhileTheBusHangs_data()
{
    QTest::addColumn<TBehaviour>("behaviour");

    QTest::newRow("never answers") << TBehaviour::Silent;
    QTest::newRow("OK, then silent") << TBehaviour::OkThenSilent;
    QTest::newRow("answers the first connection only") << TBehaviour::FirstConnectionOnly;
    QTest::newRow("floods after Hello") << TBehaviour::FloodsAfterHello;
}

void tst_StuckBus::windowAppearsAndClosesWhileTheBusHangs()
{
    QFETCH(const TBehaviour, behaviour);
    TStuckBus bus(behaviour);
    QVERIFY(bus.IsListening());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().toUtf8());

    const std::unique_ptr<TForm1> form =
        MakeTestForm(QStringLiteral("127.0.0.1:%1").arg(FServer->Port()), CreateSystemClock());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->sbStatus->SimpleText(), QString::fromUtf8(texts::kReadOk));

    // "終　了" while "時間設定" waits for the bus.
    QTimer::singleShot(kCloseDelay, form->btnExit, &QPushButton::click);
    QElapsedTimer elapsed;
    elapsed.start();
    const TLiveness liveness;
    QTest::mouseClick(form->btnSet, Qt::LeftButton);
    const std::chrono::milliseconds took(elapsed.elapsed());
    qInfo("closed after %lld ms; longest GUI-thread stall: %lld ms",
          static_cast<long long>(took.count()),
          static_cast<long long>(liveness.LongestGap().count()));
    // Far before the bound: the close was served at once and ended the wait.
    QVERIFY2(took < kCloseDelay + kNoticeableStall, qPrintable(QString::number(took.count())));
    QVERIFY2(liveness.LongestGap() < kNoticeableStall,
             qPrintable(QString::number(liveness.LongestGap().count())));

    QCOMPARE(form->sbStatus->SimpleText(), QString::fromUtf8(texts::kSetFailed));
    // Given up because of the close, not because the bound ran out.
    QCOMPARE(form->sbStatus->Cause(), clockcause::CauseText(TClockKind::Abandoned));
    QTRY_VERIFY(!form->isVisible());
}

void tst_StuckBus::floodingDaemonCannotHoldTheLoop_data()
{
    QTest::addColumn<bool>("abandon"); // else the reply's bound ends the request

    QTest::newRow("until the reply's bound") << false;
    QTest::newRow("abandoned meanwhile") << true;
}

// The daemon welcomes the client, takes SetTime and never answers it, streaming signals
// instead.
void tst_StuckBus::floodingDaemonCannotHoldTheLoop()
{
    QFETCH(const bool, abandon);
    TStuckBus bus(TBehaviour::FloodsAfterHello);
    QVERIFY(bus.IsListening());
    TTimedateClock clock(bus.Address(), kFloodReplyTimeout);

    QElapsedTimer elapsed;
    elapsed.start();
    const TLiveness liveness;
    if (abandon)
        QTimer::singleShot(kAbandonAfter, this, [&] { clock.Abandon(); });
    const TClockResult result = clock.SetSystemTime(SettableTime());
    const std::chrono::milliseconds took(elapsed.elapsed());

    qInfo("%llu signals; longest GUI-thread stall: %lld ms in %lld ms",
          static_cast<unsigned long long>(bus.SignalsSent()),
          static_cast<long long>(liveness.LongestGap().count()),
          static_cast<long long>(took.count()));
    QVERIFY2(bus.SignalsSent() > kFloodSignals, qPrintable(QString::number(bus.SignalsSent())));
    QVERIFY(!result.Ok);
    if (abandon) {
        QCOMPARE(result.Kind, TClockKind::Abandoned);
        // Counted from when it was asked for: a late timer is the loop's stall too.
        QVERIFY2(took < kAbandonAfter + kAbandonTakes, qPrintable(QString::number(took.count())));
    } else {
        QCOMPARE(result.Kind, TClockKind::ServiceSilent);
        QCOMPARE(result.Cause, clockcause::CauseText(TClockKind::ServiceSilent,
                                                     {clockcause::Seconds(kFloodReplyTimeout)}));
        QVERIFY2(took >= kFloodReplyTimeout && took < kFloodReplyTimeout + kBoundOverrun,
                 qPrintable(QString::number(took.count())));
    }
    QVERIFY2(liveness.LongestGap() < kNoticeableStall,
             qPrintable(QString::number(liveness.LongestGap().count())));
}

void tst_StuckBus::noDBusThreadWasStarted()
{
    QVERIFY(!DBusThreadRuns());
}

void tst_StuckBus::laterEntryServesWhenTheFirstIsSilent()
{
    TTimedateTestBus daemon;
    const QString error = daemon.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TTimedateStandIn standIn;
    QVERIFY(standIn.Publish(daemon.Connect(QStringLiteral("quorvel-standin"))));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS",
            (FStuckBus.Address() + QLatin1Char(';') + daemon.Address()).toUtf8());

    QElapsedTimer elapsed;
    elapsed.start();
    const TLiveness liveness;
    const TClockResult result = CreateSystemClock()->SetSystemTime(SettableTime());
    const std::chrono::milliseconds took(elapsed.elapsed());

    QVERIFY2(result.Ok, qPrintable(result.Cause + QStringLiteral(" -- ") + result.Detail));
    QCOMPARE(standIn.Calls.size(), 1);
    QVERIFY2(took < TTimedateClock::kConnectTimeout, qPrintable(QString::number(took.count())));
    qInfo("longest GUI-thread stall: %lld ms in %lld ms",
          static_cast<long long>(liveness.LongestGap().count()),
          static_cast<long long>(took.count()));
    QVERIFY2(liveness.LongestGap() < kLongestLiveGap,
             qPrintable(QString::number(liveness.LongestGap().count())));
    daemon.Stop();
}

int main(int argc, char *argv[])
{
    RestartWithoutClockPrivilege(argv);
    QApplication application(argc, argv);
    tst_StuckBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stuckbus.moc"
