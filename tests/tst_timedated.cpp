// Setting the clock against the real systemd-timedated: a private system bus under the
// installed policies, timedated on it without CAP_SYS_TIME, and a stand-in service
// manager saying whether the NTP unit is active. This test program itself runs without
// CAP_SYS_TIME too, so neither side can ever change the machine's clock. Which NTP units
// timedated knows is laid by each test, never taken from the time service this machine
// happens to have installed.

#include "ClockCauses.h"
#include "ClockKindText.h"
#include "ClockPrivilege.h"
#include "NMTime.h"
#include "PrivateSystemBus.h"
#include "RealTimedated.h"
#include "ScriptedTimeServer.h"
#include "ServerTime.h"
#include "ServiceManagerStandIn.h"
#include "SettableSample.h"
#include "StatusBar.h"
#include "SystemClock.h"
#include "TestForm.h"
#include "Texts.h"
#include "TimedateClock.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPushButton>
#include <QTest>
#include <unistd.h>

namespace {

const QString kStandInConnection = QStringLiteral("quorvel-service-manager");

} // namespace

class tst_Timedated : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void refusal_data();
    void refusal();
    void wireContract_data();
    void wireContract();
    void noTimeServiceOnTheBus();
    void windowShowsTheRefusalAndItsCause();

private:
    TPrivateSystemBus FBus;
    QDBusConnection FStandInBus{QString()};
    TServiceManagerStandIn FServiceManager;
    TRealTimedated FTimedated;
};

void tst_Timedated::initTestCase()
{
    if (TRealTimedated::Program().isEmpty())
        QSKIP("systemd-timedated is not installed (Debian package systemd)");
    if (MayHoldClockPrivilege(getpid()))
        QSKIP("this process may hold CAP_SYS_TIME and setpriv could not drop it");

    const QString error = FBus.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Nothing in this program reaches the machine's own system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", FBus.Address().toUtf8());

    FStandInBus = QDBusConnection::connectToBus(FBus.Address(), kStandInConnection);
    QVERIFY(FStandInBus.isConnected());
    if (!FServiceManager.Publish(FStandInBus))
        QSKIP(qPrintable(QStringLiteral("the installed policy lets only root own %1: ")
                             .arg(TServiceManagerStandIn::kService) +
                         FStandInBus.lastError().message()));
}

void tst_Timedated::init()
{
    FServiceManager.NtpUnitActive = true;
    FServiceManager.AskedUnits.clear();
    // Afresh each time: timedated leaves after 30 s without requests.
    const QString error = FTimedated.Start(FBus.Address(), FStandInBus);
    if (!error.isEmpty())
        QSKIP(qPrintable(error));
}

void tst_Timedated::cleanup()
{
    FTimedated.Stop();
}

void tst_Timedated::cleanupTestCase()
{
    FStandInBus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(kStandInConnection);
    FBus.Stop();
}

void tst_Timedated::refusal_data()
{
    QTest::addColumn<QStringList>("ntpUnits"); // all the NTP units timedated knows
    QTest::addColumn<bool>("ntpUnitActive");
    QTest::addColumn<TClockKind>("kind");

    const QStringList timesyncd{TRealTimedated::kTimesyncdUnit};
    // Refused before any password prompt.
    QTest::newRow("automatic sync on") << timesyncd << true << TClockKind::AutomaticSync;
    // Let through to clock_settime, which timedated, without CAP_SYS_TIME, may not call.
    QTest::newRow("automatic sync off, no right")
        << timesyncd << false << TClockKind::PasswordDeclined;
    QTest::newRow("chrony, automatic sync on")
        << QStringList{TRealTimedated::kChronyUnit} << true << TClockKind::AutomaticSync;
    // Nothing to ask about, so an active unit cannot stop it.
    QTest::newRow("no time service installed")
        << QStringList{} << true << TClockKind::PasswordDeclined;
}

void tst_Timedated::refusal()
{
    QFETCH(QStringList, ntpUnits);
    QFETCH(bool, ntpUnitActive);
    QFETCH(TClockKind, kind);

    const QString error = FTimedated.Start(FBus.Address(), FStandInBus, ntpUnits);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FServiceManager.NtpUnitActive = ntpUnitActive;
    // The clock the program uses; without CAP_SYS_TIME it reaches the bus when asked.
    const std::unique_ptr<ISystemClock> clock = CreateSystemClock();
    QCOMPARE(clock->BackendName(), QStringLiteral("timedate1"));
    const TClockResult result = clock->SetSystemTime(SettableTime());

    QVERIFY(!result.Ok);
    QVERIFY2(result.Kind == kind,
             qPrintable(QLatin1String(KindName(result.Kind)) + FTimedated.Log()));
    // timedated asked about the laid units and no others, so the answer rests on them.
    QStringList expected;
    for (const QString &unit : std::as_const(ntpUnits))
        expected.append(TServiceManagerStandIn::UnitPath(unit));
    QStringList asked = FServiceManager.AskedUnits;
    asked.removeDuplicates();
    QCOMPARE(asked, expected);
}

void tst_Timedated::wireContract_data()
{
    QTest::addColumn<bool>("ntpUnitActive");
    QTest::addColumn<QString>("errorName");

    QTest::newRow("the epoch, sync off")
        << false << QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    QTest::newRow("the epoch, sync on")
        << true << QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled");
}

// The answers the tests' stand-in (TimedateStandIn) copies: times at or before 1970-01-01
// are InvalidArgs, but only once the sync state has let the request through. The backend
// never sends such times (its floor is the build day), so the call is made here by hand.
void tst_Timedated::wireContract()
{
    QFETCH(bool, ntpUnitActive);
    QFETCH(QString, errorName);

    FServiceManager.NtpUnitActive = ntpUnitActive;
    QDBusMessage call = QDBusMessage::createMethodCall(
        TRealTimedated::kService, QStringLiteral("/org/freedesktop/timedate1"),
        TRealTimedated::kService, QStringLiteral("SetTime"));
    call << qlonglong{0} << false << false;
    const QDBusPendingCall reply = FStandInBus.asyncCall(call);
    QTRY_VERIFY(reply.isFinished());
    QCOMPARE(reply.error().name(), errorName);
}

void tst_Timedated::noTimeServiceOnTheBus()
{
    FTimedated.Stop();
    QTRY_VERIFY(!FStandInBus.interface()->isServiceRegistered(TRealTimedated::kService));

    const TClockResult result = CreateSystemClock()->SetSystemTime(SettableTime());
    QVERIFY(!result.Ok);
    QCOMPARE(result.Kind, TClockKind::NoTimeService);
}

void tst_Timedated::windowShowsTheRefusalAndItsCause()
{
    TScriptedTimeServer server;
    QVERIFY(server.IsListening());
    TScriptedTimeServer::TScript script;
    script.Value = SettableAnswer();
    server.SetScript(script);

    const std::unique_ptr<TForm1> form =
        MakeTestForm(QStringLiteral("127.0.0.1:%1").arg(server.Port()), CreateSystemClock());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->sbStatus->SimpleText(), QString::fromUtf8(texts::kReadOk));

    QTest::mouseClick(form->btnSet, Qt::LeftButton);

    QCOMPARE(form->sbStatus->SimpleText(), QString::fromUtf8(texts::kSetFailed));
    // The cause is the bar's tooltip.
    QCOMPARE(form->sbStatus->Cause(), clockcause::CauseText(TClockKind::AutomaticSync));
    QVERIFY(!FServiceManager.AskedUnits.isEmpty());
}

int main(int argc, char *argv[])
{
    RestartWithoutClockPrivilege(argv);
    QApplication application(argc, argv);
    tst_Timedated test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timedated.moc"
