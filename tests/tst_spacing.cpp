// Connections to one server kept apart by the component's spacing, measured where it
// matters: at the server's accepts. Two names for one address, and one name whose
// address changes, count as the same server; other servers never wait.

#include "FakeSystemClock.h"
#include "LoopbackAddress.h"
#include "NMTime.h"
#include "ScriptedTimeServer.h"
#include "StatusBar.h"
#include "Texts.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

// Far shorter than the 4000 ms default checked in initTestCase, so the waits stay short while
// still measurable.
constexpr auto kSpacing = 600ms;
// The server thread may wake later for one accept than for the next; the client itself
// waits the whole spacing.
constexpr auto kAcceptSlack = 25ms;
// The time-out, in milliseconds, handed to every client in these tests.
constexpr int kTimeOutMs = 2000;
// The count that every scripted server answers with, compared against TimeInt's result.
constexpr quint32 kAnswer = 3'243'169'184u;
constexpr quint8 kFirstHost = 2;
constexpr quint8 kSecondHost = 3;

// A %1 in the host text stands for port.
QString WithPort(const QString &host, quint16 port)
{
    return host.contains(u"%1") ? host.arg(port) : host;
}

QString Msg(const char *text)
{
    return QString::fromUtf8(text);
}

// Every accept of all servers, in time order.
QList<TClock::time_point> Accepts(std::initializer_list<const TScriptedTimeServer *> servers)
{
    // In the moving.test row the client connects to .2 and then .3, so the spacing only shows once
    // both servers' accepts are merged and sorted.
    QList<TClock::time_point> times;
    for (const TScriptedTimeServer *server : servers)
        times << server->AcceptTimes();
    std::sort(times.begin(), times.end());
    return times;
}

QByteArray Gaps(const QList<TClock::time_point> &times)
{
    // Builds the failure text. For example, two accepts 610 ms apart give "gaps (ms): 610", and
    // fewer than two accepts leave only the prefix.
    QByteArray text = "gaps (ms):";
    for (qsizetype i = 1; i < times.size(); ++i)
        text +=
            ' ' + QByteArray::number(
                      std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    return text;
}

bool Spaced(const QList<TClock::time_point> &times)
{
    // Every neighbouring gap must be at least kSpacing - kAcceptSlack, which is 575 ms. An empty
    // list or a single accept counts as spaced.
    for (qsizetype i = 1; i < times.size(); ++i)
        if (times[i] - times[i - 1] < kSpacing - kAcceptSlack)
            return false;
    return true;
}

// Two time servers on one port at 127.0.0.2 and .3, and names for them.
class TTwoServers
{
public:
    TTwoServers()
    {
        // Both servers answer kAnswer to every connection.
        for (TScriptedTimeServer *server : {&FFirst, &FSecond})
            server->SetScript({.Value = kAnswer});
    }

    bool IsReady() const noexcept { return FFirst.IsListening() && FSecond.IsListening(); }
    quint16 Port() const noexcept { return FFirst.Port(); }
    QList<TClock::time_point> Accepts() const { return ::Accepts({&FFirst, &FSecond}); }
    int Connections() const noexcept { return FFirst.Connections() + FSecond.Connections(); }

    // "first.test" and "alias.test" are .2, "second.test" is .3; "moving.test" is .2 the
    // first time it is looked up and .3 afterwards.
    TResolver Resolver() const
    {
        // The counter lives in a shared_ptr so that every copy of the returned callable shares one
        // lookup count. With the post-increment, only the first moving.test lookup sees 0 and gets
        // .2.
        auto movingLookups = std::make_shared<std::atomic<int>>(0);
        return [movingLookups](const QString &name) {
            if (name == u"second.test" || (name == u"moving.test" && (*movingLookups)++ > 0))
                return QList<QHostAddress>{Loopback(kSecondHost)};
            return QList<QHostAddress>{Loopback(kFirstHost)};
        };
    }

private:
    TScriptedTimeServer FFirst{"127.0.0.2"};
    // FFirst is declared first, so it is already constructed when FSecond takes its port, and both
    // servers use one port number.
    TScriptedTimeServer FSecond{"127.0.0.3", FFirst.Port()};
};

// The three window commands that start a query after the start-up query.
enum class TEntry
{
    ReConnect,
    ReturnInField,
    SetClock,
};

} // namespace

Q_DECLARE_METATYPE(TEntry)

class tst_Spacing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondQuery_data();
    void secondQuery();
    void attemptsOfOneQueryAreNotSpaced();
    void abortDuringTheWaitConnectsNothing();
    void windowCommandsAreSpaced_data();
    void windowCommandsAreSpaced();
    void waitSentenceGivesWayToTheEarlierCause();
};

void tst_Spacing::initTestCase()
{
    // Sets the default locale for the whole run before any window is built. The default spacing is
    // confirmed once here, and each test then shortens it to kSpacing.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QCOMPARE(TNMTime().Spacing, 4000ms);
}

void tst_Spacing::secondQuery_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("waits");
    QTest::newRow("same name") << "first.test"
                               << "first.test" << true;
    QTest::newRow("same name in other case, with a final dot") << "first.test"
                                                               << "FIRST.test." << true;
    QTest::newRow("same name, another address this time") << "moving.test"
                                                          << "moving.test" << true;
    QTest::newRow("another name for the same address") << "first.test"
                                                       << "alias.test" << true;
    QTest::newRow("name, then its address typed") << "first.test"
                                                  << "127.0.0.2" << true;
    // The second target uses a port nothing listens on. The connection is refused, yet the client
    // still waits first, since the address alone decides.
    QTest::newRow("same address, another port") << "127.0.0.2:%1"
                                                << "127.0.0.2:37" << true;
    QTest::newRow("another server") << "first.test"
                                    << "second.test" << false;
}

void tst_Spacing::secondQuery()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, waits);
    TTwoServers servers;
    if (!servers.IsReady())
        QSKIP("no such loopback addresses here");
    TNMTime client;
    client.Resolver = servers.Resolver();
    client.Port = servers.Port();
    client.TimeOut = kTimeOutMs;
    client.Spacing = kSpacing;
    QSignalSpy announced(&client, &TNMTime::OnWaitForServerRule);

    client.Host = WithPort(first, servers.Port());
    // This first query is a visit, and it starts the spacing for that address.
    QCOMPARE(client.TimeInt(), kAnswer);
    // Only the connection counts; a refused one is as much a visit as an answered one.
    client.Host = WithPort(second, servers.Port());
    try {
        client.TimeInt();
    } catch (const ESockError &) {
        QVERIFY(second.endsWith(u":37"));
    }

    const QList<TClock::time_point> accepts = servers.Accepts();
    if (second.endsWith(u":37"))
        QCOMPARE(accepts.size(), 1); // the second went to a port nothing listens on
    else
        QCOMPARE(accepts.size(), 2);
    QCOMPARE(announced.size(), waits ? 1 : 0);
    if (waits) {
        // The signal's second argument is the announced wait. It must be positive and no longer
        // than the spacing.
        const auto wait = announced.at(0).at(1).value<std::chrono::milliseconds>();
        QVERIFY2(wait > 0ms && wait <= kSpacing, QByteArray::number(qlonglong(wait.count())));
        if (accepts.size() == 2)
            QVERIFY2(Spaced(accepts), Gaps(accepts));
    } else {
        // Another server is not held back: its accept must follow the first one by less than 575
        // ms.
        QVERIFY2(!Spaced(accepts), Gaps(accepts));
    }
}

void tst_Spacing::attemptsOfOneQueryAreNotSpaced()
{
    // The first address refuses, the next is tried at once, not a spacing later.
    TScriptedTimeServer server("127.0.0.2");
    server.SetScript({.Value = kAnswer});
    TNMTime client;
    // Loopback(40) comes before the listening .2, so the first attempt is refused and the second
    // address is tried within the same query.
    client.Resolver = [](const QString &) {
        return QList<QHostAddress>{Loopback(40), Loopback(kFirstHost)};
    };
    client.Host = QStringLiteral("first.test");
    client.Port = server.Port();
    client.TimeOut = kTimeOutMs;
    client.Spacing = kSpacing;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(client.TimeInt(), kAnswer);
    QVERIFY2(clock.elapsed() < kSpacing.count(), QByteArray::number(clock.elapsed()));
}

void tst_Spacing::abortDuringTheWaitConnectsNothing()
{
    constexpr auto kAbortAfter = 100ms;
    TScriptedTimeServer server("127.0.0.2");
    server.SetScript({.Value = kAnswer});
    TNMTime client;
    client.Host = QStringLiteral("127.0.0.2");
    client.Port = server.Port();
    client.TimeOut = kTimeOutMs;
    client.Spacing = kSpacing;
    QCOMPARE(client.TimeInt(), kAnswer);
    QSignalSpy over(&client, &TNMTime::OnServerRuleWaited);

    // The timer can fire only if the wait keeps the event loop turning. It fires a sixth of the
    // way into the 600 ms wait.
    QTimer::singleShot(kAbortAfter, &client, &TNMTime::Abort);
    QElapsedTimer clock;
    clock.start();
    std::optional<TSockFailure> failure;
    try {
        client.TimeInt();
    } catch (const ESockError &error) {
        failure = error.Kind();
    }
    // Under 300 ms shows that the wait ended at the abort instead of running its full course.
    QVERIFY2(clock.elapsed() < kSpacing.count() / 2, QByteArray::number(clock.elapsed()));
    QVERIFY(failure == TSockFailure::Interrupted);
    // Even on abort, the end-of-wait signal fires exactly once, and the server sees no second
    // connection.
    QCOMPARE(over.size(), 1);
    QCOMPARE(server.Connections(), 1);
    QVERIFY(!client.Busy());
}

void tst_Spacing::windowCommandsAreSpaced_data()
{
    QTest::addColumn<TEntry>("entry");
    QTest::addColumn<QStringList>("status"); // what the status line shows, in order
    QTest::addColumn<int>("connections");
    // A single query shows connected, then disconnected, then read-ok, in that order.
    const QStringList read{Msg(texts::kConnected), Msg(texts::kDisconnected), Msg(texts::kReadOk)};
    QTest::newRow("再取得 right after start-up") << TEntry::ReConnect << read << 2;
    QTest::newRow("Return in the server field") << TEntry::ReturnInField << read << 2;
    // Setting the clock queries twice, so there are six status lines and a third connection, and
    // the fake clock records one instant.
    QTest::newRow("時間設定: two queries")
        << TEntry::SetClock
        << read + QStringList{Msg(texts::kConnected), Msg(texts::kDisconnected), Msg(texts::kSetOk)}
        << 3;
}

void tst_Spacing::windowCommandsAreSpaced()
{
    QFETCH(TEntry, entry);
    QFETCH(QStringList, status);
    QFETCH(int, connections);
    // The form's start-up query is the first connection, so every command here must wait out the
    // spacing.
    TScriptedTimeServer server; // answers the current time, which the clock may be set to
    TFakeSystemClock::TLog clockLog;
    TForm1 form(std::make_unique<TFakeSystemClock>(clockLog),
                {QStringLiteral("127.0.0.1:%1").arg(server.Port())});
    form.NMTime1->Spacing = kSpacing;
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(server.Connections(), 1);
    // The spy starts after start-up, so only the statuses caused by the command are recorded.
    QSignalSpy shown(form.sbStatus, &TStatusBar::SimpleTextChanged);

    // Sampled in the middle of the first wait.
    QString causeDuringWait;
    QString descriptionDuringWait;
    // Fires at 300 ms, while the command is still in its wait.
    QTimer::singleShot(kSpacing / 2, &form, [&] {
        causeDuringWait = form.sbStatus->Cause();
        descriptionDuringWait = form.sbStatus->accessibleDescription();
    });
    switch (entry) {
    case TEntry::ReConnect:
        form.btnReConnect->click();
        break;
    case TEntry::ReturnInField:
        form.cmbHostName->lineEdit()->setFocus();
        // Return is sent to the window handle with the server field focused, as a user's key press
        // would be.
        QTest::keyClick(form.windowHandle(), Qt::Key_Return);
        break;
    case TEntry::SetClock:
        form.btnSet->click();
        break;
    }

    QCOMPARE(server.Connections(), connections);
    const QList<TClock::time_point> accepts = server.AcceptTimes();
    QVERIFY2(Spaced(accepts), Gaps(accepts));
    QStringList seen;
    for (const auto &args : shown)
        seen << args.at(0).toString();
    QCOMPARE(seen, status);
    // During the wait, the sentence appears with 1 as its argument, in both the cause and the
    // accessible description. Once the wait ends, both must be empty again.
    const QString sentence = Msg(texts::kWaitingForServerRule).arg(1);
    QCOMPARE(causeDuringWait, sentence);
    QCOMPARE(descriptionDuringWait, sentence);
    QCOMPARE(form.sbStatus->Cause(), QString());
    QCOMPARE(form.sbStatus->accessibleDescription(), QString());
    // Only the SetClock entry reaches the fake clock.
    QCOMPARE(clockLog.Instants.size(), entry == TEntry::SetClock ? 1 : 0);
}

void tst_Spacing::waitSentenceGivesWayToTheEarlierCause()
{
    // The start-up query is refused: a connection all the same, with its cause shown.
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(TScriptedTimeServer::UnusedPort());
    TFakeSystemClock::TLog clockLog;
    TForm1 form(std::make_unique<TFakeSystemClock>(clockLog), {closed});
    form.NMTime1->Spacing = kSpacing;
    // The refused start-up query leaves its cause on the status bar, and the later wait must hand
    // that cause back.
    const QString failure = form.sbStatus->Cause();
    QVERIFY(!failure.isEmpty());

    QStringList causes; // at the start and at the end of the wait
    // Causes are sampled as the wait begins and as it ends. The wait sentence replaces the failure
    // only for the length of the wait, and then the failure returns.
    connect(form.NMTime1, &TNMTime::OnWaitForServerRule, &form,
            [&] { causes << form.sbStatus->Cause(); });
    connect(form.NMTime1, &TNMTime::OnServerRuleWaited, &form,
            [&] { causes << form.sbStatus->Cause(); });
    form.btnReConnect->click();

    QCOMPARE(causes, QStringList({Msg(texts::kWaitingForServerRule).arg(1), failure}));
    // The re-query also fails against the closed port, so the status text ends as read-failed.
    QCOMPARE(form.sbStatus->SimpleText(), Msg(texts::kReadFailed));
}

QTEST_MAIN(tst_Spacing)
#include "tst_spacing.moc"
