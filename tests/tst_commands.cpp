// The clock commands on the real window: the first refresh, "再取得" and "時間設定"
// against a scripted loopback server, with a fake system clock.

#include "ClockCauses.h"
#include "ClockKindText.h"
#include "DisplayForm.h"
#include "FakeSystemClock.h"
#include "NMTime.h"
#include "Panel.h"
#include "ScriptedTimeServer.h"
#include "ServerTime.h"
#include "SettableSample.h"
#include "SockCauses.h"
#include "StatusBar.h"
#include "TestForm.h"
#include "Texts.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <new>
#include <thread>

using TScript = TScriptedTimeServer::TScript;

namespace {
// 2002-10-09 16:19:44 UTC
constexpr quint32 kAnswer = 3'243'169'184u;
// One hour after kAnswer, so a refresh that takes it visibly changes the server panel.
constexpr quint32 kLaterAnswer = kAnswer + 3600;

// The texts are UTF-8 source strings, many of them Japanese, so they are decoded as UTF-8.
QString Msg(const char *text)
{
    return QString::fromUtf8(text);
}

// Turns the server's seconds into Unix seconds and then into an instant, the form FakeSystemClock
// records.
TClockInstant InstantOf(quint32 serverSeconds)
{
    return std::chrono::sys_seconds{
        std::chrono::seconds{quorvel::ServerSecondsToUnix(serverSeconds)}};
}

// The texts the status line was given, in order.
QStringList Texts(const QSignalSpy &status)
{
    // Each SimpleTextChanged emission carries the new text as its first argument.
    QStringList seen;
    for (const auto &args : status)
        seen << args.at(0).toString();
    return seen;
}

// Unlike the helper test, these use the real build day, so edge rows are computed from it rather
// than written out.
TClockInstant Floor()
{
    return quorvel::ClockFloor(quorvel::BuildDay());
}

TClockInstant Ceiling()
{
    return quorvel::ClockCeiling(quorvel::BuildDay());
}

// For answers whose side of an edge depends on the build day.
TClockKind KindByDate(quint32 serverSeconds)
{
    // Both edges are inclusive: only an instant strictly before the floor or strictly after the
    // ceiling is refused.
    const TClockInstant at = InstantOf(serverSeconds);
    return at < Floor()     ? TClockKind::BeforeBuildDay
           : at > Ceiling() ? TClockKind::TooFarAhead
                            : TClockKind::Ok;
}

// The status bar's tooltip when the window's own checks refuse an answer.
QString SentenceOf(TClockKind kind)
{
    using namespace std::chrono;
    // Mirrors the window's tooltip: BeforeBuildDay names the floor's day, TooFarAhead names
    // kPlausibleYears and the ceiling's day, and other kinds take the cause text with no
    // arguments.
    const auto day = [](TClockInstant at) { return clockcause::Day(floor<days>(at)); };
    switch (kind) {
    case TClockKind::BeforeBuildDay:
        return clockcause::CauseText(kind, {day(Floor())});
    case TClockKind::TooFarAhead:
        return clockcause::CauseText(kind,
                                     {clockcause::Years(quorvel::kPlausibleYears), day(Ceiling())});
    default:
        return clockcause::CauseText(kind);
    }
}

// The panel text for an answer: its local fields turned into a date-time and formatted with the
// current format settings.
QString LocalDisplay(quint32 serverSeconds)
{
    return DateTimeToStr(quorvel::FieldsToDateTime(quorvel::LocalFields(serverSeconds)),
                         ReadFormatSettings());
}
} // namespace

// Each test builds a fresh window with MakeTestForm, whose construction already runs the first
// refresh against FServer; a click on a command button returns only after that command has
// finished.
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
    void failedQueryDisconnectsBeforeReportingTheFailure_data();
    void failedQueryDisconnectsBeforeReportingTheFailure();
    void refusedSettingKeepsTheRefreshedPanels();
    void answersAtTheEdgesOfTheSettableRange_data();
    void answersAtTheEdgesOfTheSettableRange();
    void unreachableServerNeverTouchesTheClock();
    void commandsAreDisabledWhileAQueryWaits();
    void closeDuringACommandEndsItPromptly_data();
    void closeDuringACommandEndsItPromptly();
    void foreignErrorInAQueryIsLoggedAndNamedInJapanese();

private:
    // The loopback address with the scripted server's port; ClosedHost uses a port nothing listens
    // on, so a connection there is refused.
    QString ServerHost() const { return QStringLiteral("127.0.0.1:%1").arg(FServer->Port()); }
    static QString ClosedHost()
    {
        return QStringLiteral("127.0.0.1:%1").arg(TScriptedTimeServer::UnusedPort());
    }

    // Recreated by init for every test, so connection counts start from zero.
    std::unique_ptr<TScriptedTimeServer> FServer;
    // The fake system clock's log: every instant it was asked to set, plus Accept and Refusal,
    // which decide and describe a refusal.
    TFakeSystemClock::TLog FClock;
};

void tst_Commands::initTestCase()
{
    // The Japanese locale makes the formatted times and texts match the expected strings.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

// Each test starts from a listening server scripted to answer kAnswer, and from an empty clock log
// so a previous test's instants do not carry over.
void tst_Commands::init()
{
    FServer = std::make_unique<TScriptedTimeServer>();
    QVERIFY(FServer->IsListening());
    TScript script;
    script.Value = kAnswer;
    FServer->SetScript(script);
    FClock = {};
}

void tst_Commands::cleanup()
{
    // Destroying the server closes its port before the next test makes another.
    FServer.reset();
}

void tst_Commands::firstRefreshShowsBothTimes()
{
    // Read before the form exists; the system panel must show either this time or the time just
    // after, since the second may roll over during the refresh.
    const quorvel::TDateTime before = Now();
    auto form = MakeTestForm(ServerHost(), FClock);

    // Only the constructor has run, and it alone made this connection.
    QCOMPARE(FServer->Connections(), 1);
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadOk));
    QCOMPARE(form->NTPSeconds(), kAnswer);
    // 16:19:44 UTC on the 9th is shown as 1:19:44 on the 10th, nine hours on.
    QCOMPARE(form->NTPDateTime(), quorvel::EncodeDateTime(2002, 10, 10, 1, 19, 44));
    QCOMPARE(form->pnlNTPDateTime->text(), QStringLiteral("2002/10/10 1:19:44"));
    // The computer's own time, read after the answer.
    const QString system = form->pnlDateTime->text();
    QVERIFY(system == DateTimeToStr(before, ReadFormatSettings()) ||
            system == DateTimeToStr(Now(), ReadFormatSettings()));
    QVERIFY(!form->pnlNowDateTime->text().isEmpty());
    // A refresh reads the server but never sets the clock.
    QVERIFY(FClock.Instants.isEmpty());
    QCOMPARE(form->sbStatus->Cause(), QString()); // a success leaves no cause
}

void tst_Commands::firstRefreshFailureLeavesPanelsBlank()
{
    // The first refresh goes to a closed port and fails.
    auto form = MakeTestForm(ClosedHost(), FClock);
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadFailed));
    QVERIFY(!form->sbStatus->Cause().isEmpty());
    // The cause is exposed to assistive tools as the status bar's accessible description too.
    QCOMPARE(form->sbStatus->accessibleDescription(), form->sbStatus->Cause());
    QCOMPARE(form->pnlDateTime->text(), QString());
    QCOMPARE(form->pnlNTPDateTime->text(), QString());
    // With no answer ever read, both the date-time and the seconds stay zero.
    QCOMPARE(form->NTPDateTime(), 0.0);
    QCOMPARE(form->NTPSeconds(), 0u);
}

void tst_Commands::firstRefreshTicksWhileTheWindowIsHidden()
{
    // The pause falls between the four answer bytes: three gaps of 400 ms give about 1.2 s.
    TScript slow = FServer->CurrentScript();
    slow.PauseMs = 400; // the first answer takes about 1.2 s
    FServer->SetScript(slow);

    QSet<QString> clockTexts;
    bool shownDuringCreation = false;
    // The probe fires only if the form's construction runs an event loop while it waits; it scans
    // all widgets because the form pointer does not exist yet.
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
    auto form = MakeTestForm(ServerHost(), FClock);
    probe.stop();

    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadOk));
    // The window must not appear during the first refresh.
    QVERIFY(!shownDuringCreation);
    // At least two distinct clock texts means the live clock updated during the wait.
    QVERIFY2(clockTexts.size() >= 2, "the live clock did not tick during the first query");
}

void tst_Commands::failureAfterSuccessKeepsTheEarlierReading()
{
    auto form = MakeTestForm(ServerHost(), FClock);
    TScript script = FServer->CurrentScript();
    script.Value = kLaterAnswer;
    FServer->SetScript(script);
    // Every refresh opens a new connection and takes the server's current script.
    QTest::mouseClick(form->btnReConnect, Qt::LeftButton);
    QCOMPARE(FServer->Connections(), 2); // each refresh makes its own connection
    QCOMPARE(form->pnlNTPDateTime->text(), LocalDisplay(kLaterAnswer));

    const QString later = form->pnlNTPDateTime->text();
    const QString laterSystem = form->pnlDateTime->text();
    // Switching to a closed port makes the next refresh fail.
    form->cmbHostName->setCurrentText(ClosedHost());
    QTest::mouseClick(form->btnReConnect, Qt::LeftButton);
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadFailed));
    // A failed refresh keeps the panels and seconds of the last success.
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
    auto form = MakeTestForm(ServerHost(), FClock);
    // The click asks twice; only the second answer may reach the clock.
    const quint32 refreshed = SettableAnswer();
    const quint32 set = SettableAnswer() + kLaterAnswer - kAnswer;
    // Each new connection takes the next script in order.
    FServer->SetScripts({TScript{.Value = refreshed}, TScript{.Value = set}});
    QSignalSpy status(form->sbStatus, &TStatusBar::SimpleTextChanged);

    QTest::mouseClick(form->btnSet, Qt::LeftButton);

    // The first refresh, then the click's own refresh and its second query.
    QCOMPARE(FServer->Connections(), 3);
    // The server's UTC time to the whole second, nothing added for the time since.
    QCOMPARE(FClock.Instants.size(), 1);
    QVERIFY(FClock.Instants.first() == InstantOf(set));

    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kSetOk));
    QCOMPARE(form->sbStatus->Cause(), QString());
    QCOMPARE(form->pnlNTPDateTime->text(), LocalDisplay(set));
    // Each query announces connect and disconnect; the refresh reports its success before the
    // second query starts.
    const QStringList expected{Msg(texts::kConnected),    Msg(texts::kDisconnected),
                               Msg(texts::kReadOk),       Msg(texts::kConnected),
                               Msg(texts::kDisconnected), Msg(texts::kSetOk)};
    QCOMPARE(Texts(status), expected);
}

void tst_Commands::failedQueryDisconnectsBeforeReportingTheFailure_data()
{
    QTest::addColumn<bool>("setClock");
    QTest::addColumn<bool>("refused"); // nothing listens: the query never connects
    QTest::addColumn<TScript>("failing");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("cause");

    const QString connected = Msg(texts::kConnected);
    const QString disconnected = Msg(texts::kDisconnected);
    // none sends no bytes; cutShort sends 2 of the 4 expected, which shortBy2 reports as 2 of
    // kWanted.
    const TScript none{.Bytes = 0};
    const TScript cutShort{.Bytes = 2, .Value = SettableAnswer()};
    const QString server = QStringLiteral("127.0.0.1");
    constexpr qint64 kWanted = 4;
    const QString shortBy2 = SockFailure(TSockFailure::ShortAnswer, server, 2, kWanted).Message();
    // Refused before any connection: the query itself announces nothing.
    QTest::newRow("再取得, connection refused")
        << false << true << TScript{} << QStringList{disconnected, Msg(texts::kReadFailed)}
        << SockFailure(TSockFailure::Refused, server).Message();
    QTest::newRow("再取得, closed without an answer")
        << false << false << none << QStringList{connected, disconnected, Msg(texts::kReadFailed)}
        << SockFailure(TSockFailure::ShortAnswer, server, 0, kWanted).Message();
    QTest::newRow("再取得, answer cut short")
        << false << false << cutShort
        << QStringList{connected, disconnected, Msg(texts::kReadFailed)} << shortBy2;
    QTest::newRow("時間設定, second answer cut short")
        << true << false << cutShort << QStringList{connected, disconnected, Msg(texts::kReadOk),
                                                    connected, disconnected, Msg(texts::kSetFailed)}
        << shortBy2;
}

void tst_Commands::failedQueryDisconnectsBeforeReportingTheFailure()
{
    QFETCH(bool, setClock);
    QFETCH(bool, refused);
    QFETCH(TScript, failing);
    QFETCH(QStringList, expected);
    QFETCH(QString, cause);

    // The first refresh succeeds against the working server; the failure is arranged only
    // afterwards for the click.
    auto form = MakeTestForm(ServerHost(), FClock);
    if (refused)
        form->cmbHostName->setCurrentText(ClosedHost());
    else if (setClock)
        FServer->SetScripts({TScript{.Value = SettableAnswer()}, failing});
    else
        FServer->SetScript(failing);
    QSignalSpy status(form->sbStatus, &TStatusBar::SimpleTextChanged);

    QTest::mouseClick(setClock ? form->btnSet : form->btnReConnect, Qt::LeftButton);

    QCOMPARE(Texts(status), expected);
    // The socket's own sentence, beside the status line.
    QCOMPARE(form->sbStatus->Cause(), cause);
    // A failed query never reaches the clock.
    QVERIFY(FClock.Instants.isEmpty());
}

void tst_Commands::refusedSettingKeepsTheRefreshedPanels()
{
    QString systemAtRefresh;
    auto form = MakeTestForm(ServerHost(), FClock);
    // The click's two answers differ, and the second takes over a second to arrive, so a
    // panel filled from the refused setting would show it.
    const quint32 refreshed = SettableAnswer();
    const quint32 refused = SettableAnswer() + kLaterAnswer - kAnswer;
    FServer->SetScripts({TScript{.Value = refreshed}, TScript{.PauseMs = 400, .Value = refused}});
    // The fake clock records the instant it is given but refuses it, and FClock.Refusal is the
    // cause it reports.
    FClock.Accept = false;
    // Captures the system panel the moment the click's refresh reports success; the refused
    // setting afterwards must leave it as it was.
    connect(form->sbStatus, &TStatusBar::SimpleTextChanged, form.get(), [&](const QString &text) {
        if (text == Msg(texts::kReadOk))
            systemAtRefresh = form->pnlDateTime->text();
    });

    QTest::mouseClick(form->btnSet, Qt::LeftButton);

    QCOMPARE(FClock.Instants.size(), 1);
    QVERIFY(FClock.Instants.first() == InstantOf(refused));
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kSetFailed));
    QCOMPARE(form->sbStatus->Cause(), clockcause::CauseText(FClock.Refusal));
    // The server panel keeps the refreshed answer, not the one whose setting was refused.
    QCOMPARE(form->pnlNTPDateTime->text(), LocalDisplay(refreshed));
    QVERIFY(!systemAtRefresh.isEmpty());
    QCOMPARE(form->pnlDateTime->text(), systemAtRefresh);
}

void tst_Commands::answersAtTheEdgesOfTheSettableRange_data()
{
    QTest::addColumn<quint32>("answer");
    QTest::addColumn<TClockKind>("kind"); // Ok: the clock is set

    using namespace std::chrono;
    const TClockKind beforeBuild = TClockKind::BeforeBuildDay;
    const TClockKind tooFar = TClockKind::TooFarAhead;
    const TClockKind set = TClockKind::Ok;
    // A zero answer is refused as unknown time, whatever the build day.
    QTest::newRow("0: the server does not know the time") << 0u << TClockKind::UnknownServerTime;
    // The seconds either side of 0 are 2036-02-07, ordinary times of either era.
    QTest::newRow("1") << 1u << KindByDate(1u);
    QTest::newRow("0xFFFFFFFF") << 0xFFFF'FFFFu << KindByDate(0xFFFF'FFFFu);
    // A server that far behind is broken, whatever it says.
    QTest::newRow("2002") << kAnswer << beforeBuild;
    // AnswerOf turns an instant back into server seconds; a second before the floor is refused,
    // while the floor and the ceiling themselves are set.
    QTest::newRow("last second before the build day") << AnswerOf(Floor() - 1s) << beforeBuild;
    QTest::newRow("build day's first second") << AnswerOf(Floor()) << set;
    QTest::newRow("15 years on, less a second") << AnswerOf(Ceiling() - 1s) << set;
    QTest::newRow("15 years on") << AnswerOf(Ceiling()) << set;
    QTest::newRow("15 years on and a second") << AnswerOf(Ceiling() + 1s) << tooFar;
    QTest::newRow("0x7FFFFFFF: 2104") << 0x7FFF'FFFFu << tooFar;
}

void tst_Commands::answersAtTheEdgesOfTheSettableRange()
{
    QFETCH(quint32, answer);
    QFETCH(TClockKind, kind);
    FServer->SetScript(TScript{.Value = answer});
    auto form = MakeTestForm(ServerHost(), FClock);
    // Every refusal reaches the log with its cause, the rule's own included.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.clock.info=true"));
    if (kind != TClockKind::Ok)
        QTest::ignoreMessage(
            QtInfoMsg, QRegularExpression(QStringLiteral("did not set the clock: %1 %2$")
                                              .arg(QLatin1String(KindName(kind)),
                                                   QRegularExpression::escape(SentenceOf(kind)))));

    QTest::mouseClick(form->btnSet, Qt::LeftButton);
    // Clears the filter rules so later tests see the default logging.
    QLoggingCategory::setFilterRules(QString());

    // The click queries twice even when the answer will be refused.
    QCOMPARE(FServer->Connections(), 3);
    // The server panel shows the answer whether or not the clock was set.
    QCOMPARE(form->pnlNTPDateTime->text(), LocalDisplay(answer));
    if (kind == TClockKind::Ok) {
        QVERIFY(FClock.Instants == QList<TClockInstant>{InstantOf(answer)});
        QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kSetOk));
        QCOMPARE(form->sbStatus->Cause(), QString());
    } else {
        QVERIFY(FClock.Instants.isEmpty());
        QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kSetFailed));
        QCOMPARE(form->sbStatus->Cause(), SentenceOf(kind));
    }
}

void tst_Commands::unreachableServerNeverTouchesTheClock()
{
    auto form = MakeTestForm(ServerHost(), FClock);
    // The first refresh succeeded; from here every query is refused at connect.
    form->cmbHostName->setCurrentText(ClosedHost());
    const QString ntp = form->pnlNTPDateTime->text();
    QSignalSpy status(form->sbStatus, &TStatusBar::SimpleTextChanged);

    QTest::mouseClick(form->btnSet, Qt::LeftButton);

    const QStringList seen = Texts(status);
    // The refresh failure must be reported, and before the final set failure, not in its place.
    const qsizetype refreshFailed = seen.indexOf(Msg(texts::kReadFailed));
    QVERIFY2(refreshFailed >= 0, qPrintable(seen.join(u'|')));
    QCOMPARE(seen.last(), Msg(texts::kSetFailed));
    QVERIFY(refreshFailed < seen.size() - 1);
    QVERIFY(!form->sbStatus->Cause().isEmpty());
    QVERIFY(FClock.Instants.isEmpty());
    QCOMPARE(form->pnlNTPDateTime->text(), ntp);
}

void tst_Commands::commandsAreDisabledWhileAQueryWaits()
{
    auto form = MakeTestForm(ServerHost(), FClock);
    TScript slow = FServer->CurrentScript();
    slow.PauseMs = 400; // four bytes over about 1.2 s: at least one clock tick falls inside
    FServer->SetScript(slow);
    // Clearing the clock panel means any text seen during the query proves the clock ticked.
    form->pnlNowDateTime->setText(QString());

    bool disabledDuringQuery = false;
    bool tickedDuringQuery = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        // Acts only while a command runs; clicks there must be ignored, which the connection count
        // of 2 confirms.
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
    QVERIFY(FClock.Instants.isEmpty());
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
    auto form = MakeTestForm(ServerHost(), FClock);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Three gaps of 1000 ms between the four bytes: about 3 s to answer.
    FServer->SetScript(TScript{.PauseMs = 1000, .Value = SettableAnswer()}); // 3 s to answer
    if (lookupHangs) {
        form->cmbHostName->setCurrentText(QStringLiteral("hangs.quorvel.test"));
        // This resolver never returns, so the query sent to this name waits on the lookup and
        // never connects; closing must still end it.
        form->NMTime1->Resolver = [](const QString &) -> QList<QHostAddress> {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours{1});
        };
    }

    QElapsedTimer sinceClose;
    // The close comes 200 ms into the click, and the elapsed time is measured from the close.
    QTimer::singleShot(200, form.get(), [&] {
        sinceClose.start();
        form->close();
    });
    QTest::mouseClick(setClock ? form->btnSet : form->btnReConnect, Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 1000);
    // The window must close within a second although the answer needs about 3 s.
    QVERIFY2(sinceClose.elapsed() < 1000, QByteArray::number(sinceClose.elapsed()));
    // The first refresh and the query cut short; "時間設定" starts no second one.
    QCOMPARE(FServer->Connections(), lookupHangs ? 1 : 2);
    QVERIFY(FClock.Instants.isEmpty());
}

// An error that is not the time client's own (here out of memory, from a handler of its
// connect notice) fails the query like any other: the window names it in Japanese, its
// English words go to the log, and the next query runs as usual.
void tst_Commands::foreignErrorInAQueryIsLoggedAndNamedInJapanese()
{
    auto form = MakeTestForm(ServerHost(), FClock);
    const QMetaObject::Connection raising =
        connect(form->NMTime1, &TNMTime::OnConnect, this, [] { throw std::bad_alloc(); });
    // The warning must appear once with the error's English name.
    QTest::ignoreMessage(QtWarningMsg, "error outside the program's own: std::bad_alloc");

    QTest::mouseClick(form->btnReConnect, Qt::LeftButton);
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadFailed));
    QCOMPARE(form->sbStatus->Cause(), Msg(texts::kUnknownCause));

    // Without the throwing handler the next refresh must succeed as before.
    disconnect(raising);
    QTest::mouseClick(form->btnReConnect, Qt::LeftButton);
    QCOMPARE(form->sbStatus->SimpleText(), Msg(texts::kReadOk));
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(tst_Commands)
#include "tst_commands.moc"
