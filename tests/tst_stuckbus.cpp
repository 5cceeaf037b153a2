// A system bus that accepts connections and never answers, as a hung bus daemon does.
// The window still appears and reads the time, setting the clock fails within the bound
// with its cause while the window stays live, and closing the window ends the wait at
// once. Qt's D-Bus thread, which a stuck connect would keep from ever ending, is never
// started. This program runs without CAP_SYS_TIME, so the clock it makes never reaches
// clock_settime.

#include "ClockPrivilege.h"
#include "NMTime.h"
#include "ScriptedTimeServer.h"
#include "ServerTime.h"
#include "SettableTime.h"
#include "StatusBar.h"
#include "StuckBus.h"
#include "SystemClock.h"
#include "Texts.h"
#include "TimedateClock.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QDir>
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

    void settingFailsWithinTheBoundWhileTheLoopRuns();
    void windowAppearsAndClosesWhileTheBusHangs();
    void noDBusThreadWasStarted();

private:
    std::unique_ptr<TForm1> MakeForm();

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
    script.value = SettableAnswer();
    FServer->SetScript(script);
}

std::unique_ptr<TForm1> tst_StuckBus::MakeForm()
{
    auto form = std::make_unique<TForm1>(
        CreateSystemClock(), QStringList{QStringLiteral("127.0.0.1:%1").arg(FServer->Port())});
    form->NMTime1->Spacing = {}; // queries to one server in quick succession
    return form;
}

void tst_StuckBus::settingFailsWithinTheBoundWhileTheLoopRuns()
{
    const std::unique_ptr<ISystemClock> clock = CreateSystemClock();
    QCOMPARE(clock->BackendName(), QStringLiteral("timedate1"));

    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(kTick);
    // Other windows closing meanwhile, a combo box's list or a message box without a
    // parent, are no reason to give up: only the clock's Abandon() is.
    QWidget owner;
    auto *popup = new QWidget(&owner, Qt::Popup);
    QWidget messageBox;
    QTimer::singleShot(kCloseDelay, this, [&] {
        for (QWidget *window : {popup, &messageBox}) {
            window->show();
            window->close();
        }
    });
    const TClockResult result = clock->SetSystemTime(RecordOf(SettableInstant()));
    ticker.stop();

    QVERIFY(!result.Ok);
    const QString bound =
        QStringLiteral("%1 秒以内に応答しませんでした")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(TTimedateClock::kConnectTimeout)
                     .count());
    QVERIFY2(result.Cause.contains(bound), qPrintable(result.Cause));
    // Timers kept firing during the wait: the event loop ran throughout, not just at its end.
    QVERIFY2(ticks >= TTimedateClock::kConnectTimeout / kTick / 2,
             qPrintable(QString::number(ticks)));
}

void tst_StuckBus::windowAppearsAndClosesWhileTheBusHangs()
{
    const std::unique_ptr<TForm1> form = MakeForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->sbStatus->SimpleText(), QString::fromUtf8(texts::kReadOk));

    // "終　了" while "時間設定" waits for the bus.
    QTimer::singleShot(kCloseDelay, form->btnExit, &QPushButton::click);
    QTest::mouseClick(form->btnSet, Qt::LeftButton);

    QCOMPARE(form->sbStatus->SimpleText(), QString::fromUtf8(texts::kSetFailed));
    // Given up because of the close, not because the bound ran out.
    QVERIFY2(form->sbStatus->toolTip().contains(QStringLiteral("待つのをやめました")),
             qPrintable(form->sbStatus->toolTip()));
    QTRY_VERIFY(!form->isVisible());
}

void tst_StuckBus::noDBusThreadWasStarted()
{
    QVERIFY(!DBusThreadRuns());
}

int main(int argc, char *argv[])
{
    RestartWithoutClockPrivilege(argv);
    QApplication application(argc, argv);
    tst_StuckBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stuckbus.moc"
