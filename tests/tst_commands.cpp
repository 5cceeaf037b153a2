// The clock commands on the real window: the first refresh, "再取得" and "時間設定"
// against a scripted loopback server, with a fake system clock.

#include "DisplayForm.h"
#include "FakeSystemClock.h"
#include "NMTime.h"
#include "Panel.h"
#include "ScriptedTimeServer.h"
#include "ServerTime.h"
#include "SettableTime.h"
#include "StatusBar.h"
#include "Texts.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <thread>

using TScript = TScriptedTimeServer::TScript;

namespace {
// 2002-10-09 16:19:44 UTC
constexpr quint32 kAnswer = 3'243'169'184u;
constexpr quint32 kLaterAnswer = kAnswer + 3600;

QString Msg(const char *text)
{
    return QString::fromUtf8(text);
}

TClockInstant InstantOf(quint32 serverSeconds)
{
    return std::chrono::sys_seconds{
        std::chrono::seconds{quorvel::ServerSecondsToUnix(serverSeconds)}};
}

// The texts the status line was given, in order.
QStringList Texts(const QSignalSpy &status)
{
    QStringList seen;
    for (const auto &args : status)
        seen << args.at(0).toString();
    return seen;
}

QString LocalDisplay(quint32 serverSeconds)
{
    return DateTimeToStr(quorvel::FieldsToDateTime(quorvel::LocalFields(serverSeconds)),
                         ReadFormatSettings());
}
} // namespace

class tst_Commands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstRefreshShowsBothTimes();
    void firstRefreshFailureLeavesPanelsBlank();
    void firstRefreshTicksWhileTheWindowIsHidden();
    void failureAfterSuccessKeepsTheEarlierReading();
    void setClockSetsTheServersUtcFields();
    void failedQueryDisconnectsBeforeReportingTheFailure();
    void refusedSettingKeepsTheRefreshedPanels();
    void answerBeforeTheBuildDayIsShownButNeverSet();
    void unreachableServerNeverTouchesTheClock();
    void commandsAreDisabledWhileAQueryWaits();
    void closeDuringACommandEndsItPromptly_data();
    void closeDuringACommandEndsItPromptly();

private:
    std::unique_ptr<TForm1> MakeForm(const QString &host);
    QString ServerHost() const { return QStringLiteral("127.0.0.1:%1").arg(FServer->Port()); }
    static QString ClosedHost()
    {
        return QStringLiteral("127.0.0.1:%1").arg(TScriptedTimeServer::UnusedPort());
    }

    std::unique_ptr<TScriptedTimeServer> FServer;
    TFakeSystemClock::TLog FClock;
};

void tst_Commands::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

void tst_Commands::init()
{
    FServer = std::make_unique<TScriptedTimeServer>();
    QVERIFY(FServer->IsListening());
    TScript script;
    script.value = kAnswer;
    FServer->SetScript(script);
    FClock = {};
}

void tst_Commands::cleanup()
{
    FServer.reset();
}

std::unique_ptr<TForm1> tst_Commands::MakeForm(const QString &host)
{
    auto form =
        std::make_unique<TForm1>(std::make_unique<TFakeSystemClock>(FClock), QStringList{host});
    form->NMTime1->Spacing = {}; // queries to one server in quick succession
    return form;
}

void tst_Commands::firstRefreshShowsBothTimes()
{
    const quorvel::TDateTime before = Now();
    auto form = MakeForm(ServerHost());

    QCOMPARE(FServer->Connections(), 1);
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadOk));
    QCOMPARE(form->NTPSeconds(), kAnswer);
    QCOMPARE(form->NTPDateTime(), quorvel::EncodeDateTime(2002, 10, 10, 1, 19, 44));
    QCOMPARE(form->pnlNTPDateTime->text(), QStringLiteral("2002/10/10 1:19:44"));
    // The computer's own time, read after the answer.
    const QString system = form->pnlDateTime->text();
    QVERIFY(system == DateTimeToStr(before, ReadFormatSettings()) ||
            system == DateTimeToStr(Now(), ReadFormatSettings()));
    QVERIFY(!form->pnlNowDateTime->text().isEmpty());
    QVERIFY(FClock.instants.isEmpty());
    QCOMPARE(form->sbStatus->Cause(), QString()); // a success leaves no cause
}

void tst_Commands::firstRefreshFailureLeavesPanelsBlank()
{
    auto form = MakeForm(ClosedHost());
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadFailed));
    QVERIFY(!form->sbStatus->Cause().isEmpty());
    QCOMPARE(form->sbStatus->accessibleDescription(), form->sbStatus->Cause());
    QCOMPARE(form->pnlDateTime->text(), QString());
    QCOMPARE(form->pnlNTPDateTime->text(), QString());
    QCOMPARE(form->NTPDateTime(), 0.0);
    QCOMPARE(form->NTPSeconds(), 0u);
}

void tst_Commands::firstRefreshTicksWhileTheWindowIsHidden()
{
    TScript slow = FServer->CurrentScript();
    slow.pauseMs = 400; // the first answer takes about 1.2 s
    FServer->SetScript(slow);

    QSet<QString> clockTexts;
    bool shownDuringCreation = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->objectName() == u"pnlNowDateTime")
                clockTexts.insert(static_cast<QLabel *>(w)->text());
            if (qobject_cast<TForm1 *>(w) && w->isVisible())
                shownDuringCreation = true;
        }
    });
    probe.start(50);
    auto form = MakeForm(ServerHost());
    probe.stop();

    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadOk));
    QVERIFY(!shownDuringCreation);
    QVERIFY2(clockTexts.size() >= 2, "the live clock did not tick during the first query");
}

void tst_Commands::failureAfterSuccessKeepsTheEarlierReading()
{
    auto form = MakeForm(ServerHost());
    TScript script = FServer->CurrentScript();
    script.value = kLaterAnswer;
    FServer->SetScript(script);
    QTest::mouseClick(form->btnReConnect, Qt::LeftButton);
    QCOMPARE(FServer->Connections(), 2); // each refresh makes its own connection
    QCOMPARE(form->pnlNTPDateTime->text(), LocalDisplay(kLaterAnswer));

    const QString later = form->pnlNTPDateTime->text();
    const QString laterSystem = form->pnlDateTime->text();
    form->cmbHostName->setCurrentText(ClosedHost());
    QTest::mouseClick(form->btnReConnect, Qt::LeftButton);
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadFailed));
    QCOMPARE(form->pnlNTPDateTime->text(), later);
    QCOMPARE(form->pnlDateTime->text(), laterSystem);
    QCOMPARE(form->NTPSeconds(), kLaterAnswer);
    QVERIFY(!form->sbStatus->Cause().isEmpty());

    // The next message replaces the cause.
    form->cmbHostName->setCurrentText(ServerHost());
    QTest::mouseClick(form->btnReConnect, Qt::LeftButton);
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadOk));
    QCOMPARE(form->sbStatus->Cause(), QString());
}

void tst_Commands::setClockSetsTheServersUtcFields()
{
    auto form = MakeForm(ServerHost());
    // The click asks twice; only the second answer may reach the clock.
    const quint32 refreshed = SettableAnswer();
    const quint32 set = SettableAnswer() + kLaterAnswer - kAnswer;
    FServer->SetScripts({TScript{.value = refreshed}, TScript{.value = set}});
    QSignalSpy status(form->sbStatus, &TStatusBar::SimpleTextChanged);

    QTest::mouseClick(form->btnSet, Qt::LeftButton);

    QCOMPARE(FServer->Connections(), 3);
    // The server's UTC time to the whole second, nothing added for the time since.
    QCOMPARE(FClock.instants.size(), 1);
    QVERIFY(FClock.instants.first() == InstantOf(set));

    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kSetOk));
    QCOMPARE(form->sbStatus->Cause(), QString());
    QCOMPARE(form->pnlNTPDateTime->text(), LocalDisplay(set));
    const QStringList expected{Msg(texts::kConnected),    Msg(texts::kDisconnected),
                               Msg(texts::kReadOk),       Msg(texts::kConnected),
                               Msg(texts::kDisconnected), Msg(texts::kSetOk)};
    QCOMPARE(Texts(status), expected);
}

void tst_Commands::failedQueryDisconnectsBeforeReportingTheFailure()
{
    auto form = MakeForm(ServerHost());
    // Refused before any connection: the query itself announces nothing.
    form->cmbHostName->setCurrentText(ClosedHost());
    QSignalSpy status(form->sbStatus, &TStatusBar::SimpleTextChanged);

    QTest::mouseClick(form->btnReConnect, Qt::LeftButton);

    QCOMPARE(Texts(status), QStringList({Msg(texts::kDisconnected), Msg(texts::kReadFailed)}));
    QVERIFY2(form->sbStatus->Cause().contains(u"接続を拒否されました"),
             qPrintable(form->sbStatus->Cause()));
}

void tst_Commands::refusedSettingKeepsTheRefreshedPanels()
{
    FServer->SetScript(TScript{.value = SettableAnswer()});
    auto form = MakeForm(ServerHost());
    FClock.accept = false;
    QTest::mouseClick(form->btnSet, Qt::LeftButton);
    QCOMPARE(FClock.instants.size(), 1);
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kSetFailed));
    QCOMPARE(form->sbStatus->Cause(), FClock.refusal);
    QCOMPARE(form->pnlNTPDateTime->text(), LocalDisplay(SettableAnswer()));
}

void tst_Commands::answerBeforeTheBuildDayIsShownButNeverSet()
{
    // kAnswer is 2002: a server that far behind is broken, whatever it says.
    auto form = MakeForm(ServerHost());
    QTest::mouseClick(form->btnSet, Qt::LeftButton);
    QCOMPARE(FServer->Connections(), 3);
    QVERIFY(FClock.instants.isEmpty());
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kSetFailed));
    QVERIFY2(form->sbStatus->Cause().contains(u"作成日"), qPrintable(form->sbStatus->Cause()));
    QCOMPARE(form->pnlNTPDateTime->text(), LocalDisplay(kAnswer));
}

void tst_Commands::unreachableServerNeverTouchesTheClock()
{
    auto form = MakeForm(ServerHost());
    form->cmbHostName->setCurrentText(ClosedHost());
    const QString ntp = form->pnlNTPDateTime->text();
    QSignalSpy status(form->sbStatus, &TStatusBar::SimpleTextChanged);

    QTest::mouseClick(form->btnSet, Qt::LeftButton);

    const QStringList seen = Texts(status);
    const qsizetype refreshFailed = seen.indexOf(Msg(texts::kReadFailed));
    QVERIFY2(refreshFailed >= 0, qPrintable(seen.join(u'|')));
    QCOMPARE(seen.last(), Msg(texts::kSetFailed));
    QVERIFY(refreshFailed < seen.size() - 1);
    QVERIFY(!form->sbStatus->Cause().isEmpty());
    QVERIFY(FClock.instants.isEmpty());
    QCOMPARE(form->pnlNTPDateTime->text(), ntp);
}

void tst_Commands::commandsAreDisabledWhileAQueryWaits()
{
    auto form = MakeForm(ServerHost());
    TScript slow = FServer->CurrentScript();
    slow.pauseMs = 400; // four bytes over about 1.2 s: at least one clock tick falls inside
    FServer->SetScript(slow);
    form->pnlNowDateTime->setText(QString());

    bool disabledDuringQuery = false;
    bool tickedDuringQuery = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        if (!form->CommandRunning())
            return;
        disabledDuringQuery = !form->btnSet->isEnabled() && !form->btnReConnect->isEnabled();
        tickedDuringQuery = tickedDuringQuery || !form->pnlNowDateTime->text().isEmpty();
        QTest::mouseClick(form->btnSet, Qt::LeftButton);
        QTest::mouseClick(form->btnReConnect, Qt::LeftButton);
    });
    probe.start(100);

    QTest::mouseClick(form->btnReConnect, Qt::LeftButton);
    probe.stop();

    QVERIFY(disabledDuringQuery);
    QVERIFY(tickedDuringQuery);
    QCOMPARE(FServer->Connections(), 2); // the clicks during the query started nothing
    QVERIFY(FClock.instants.isEmpty());
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadOk));
    QVERIFY(form->btnSet->isEnabled() && form->btnReConnect->isEnabled());
}

void tst_Commands::closeDuringACommandEndsItPromptly_data()
{
    QTest::addColumn<bool>("setClock");
    QTest::addColumn<bool>("lookupHangs");
    QTest::newRow("再取得, answer on its way") << false << false;
    QTest::newRow("再取得, lookup never answers") << false << true;
    QTest::newRow("時間設定, answer on its way") << true << false;
}

void tst_Commands::closeDuringACommandEndsItPromptly()
{
    QFETCH(bool, setClock);
    QFETCH(bool, lookupHangs);
    auto form = MakeForm(ServerHost());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    FServer->SetScript(TScript{.pauseMs = 1000, .value = SettableAnswer()}); // 3 s to answer
    if (lookupHangs) {
        form->cmbHostName->setCurrentText(QStringLiteral("hangs.quorvel.test"));
        form->NMTime1->Resolver = [](const QString &) -> QList<QHostAddress> {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours{1});
        };
    }

    QElapsedTimer sinceClose;
    QTimer::singleShot(200, form.get(), [&] {
        sinceClose.start();
        form->close();
    });
    QTest::mouseClick(setClock ? form->btnSet : form->btnReConnect, Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 1000);
    QVERIFY2(sinceClose.elapsed() < 1000, QByteArray::number(sinceClose.elapsed()));
    // The first refresh and the query cut short; "時間設定" starts no second one.
    QCOMPARE(FServer->Connections(), lookupHangs ? 1 : 2);
    QVERIFY(FClock.instants.isEmpty());
}

QTEST_MAIN(tst_Commands)
#include "tst_commands.moc"
